#include <string>

#include "core/core.hpp"

namespace {

void print_banner() {
    const std::string rule(50, '=');
    dravolin::log_line(rule);
    dravolin::log_line("  DRAVOLIN Key Spammer");
    dravolin::log_line("  Press F6 to Start | F7 to Stop");
    dravolin::log_line(rule);
    dravolin::log_line("");
}

}  // namespace

int main() {
    print_banner();
    return 0;
}
