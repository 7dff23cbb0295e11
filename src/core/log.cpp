#include "core/log.hpp"

#include <cstdio>
#include <mutex>
#include <string>

namespace dravolin {

namespace {

void write_line(std::FILE* stream, std::string_view line) {
    // Never destroyed: threads still log while the process exits.
    static std::mutex& mutex = *new std::mutex;
    std::string text(line);
    text.push_back('\n');
    std::lock_guard lock(mutex);
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace

void log_line(std::string_view line) {
    write_line(stdout, line);
}

void error_line(std::string_view line) {
    write_line(stderr, line);
}

}  // namespace dravolin
