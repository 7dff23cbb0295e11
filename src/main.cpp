#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "app/os/startup_checks.hpp"
#include "app/run_app.hpp"
#include "core/log.hpp"
#include "core/platform/power_throttling.hpp"

namespace {

void print_banner() {
    const std::string rule(50, '=');
    dravolin::log_line(rule);
    dravolin::log_line("  DRAVOLIN Key Spammer");
    dravolin::log_line("  Press F6 to Start/Stop");
    dravolin::log_line(rule);
    dravolin::log_line("");
}

// Ends the process with status 1, before any window exists, when the program cannot run here,
// naming the cause. The scan-code backend and the windowing API of Windows are built into the
// program, so their checks never warn.
void check_dependencies() {
    namespace app = dravolin::app;
    if (auto warning = app::wayland_warning()) dravolin::log_line(*warning);
    const std::vector<std::string> error = app::startup_error();
    if (error.empty()) return;
    for (const std::string& line : error) dravolin::log_line(line);
    std::exit(1);
}

}  // namespace

int main(int argc, char* argv[]) {
    // Any argument makes this a command line that asks the running program: no banner, no
    // checks of the display, no window.
    if (argc > 1) return dravolin::app::CommandLine::run(argc, argv);
    print_banner();
    check_dependencies();
    // Best effort and silent: systems that refuse it (older Windows, Wine) do not throttle.
    dravolin::opt_out_of_power_throttling();
    return dravolin::app::run_app();
}
