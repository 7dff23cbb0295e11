#pragma once

// Resident memory and CPU time of a running process, read from /proc (Linux). Header-only: the
// start-up bench and the soak run share it.

#include <sys/types.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace dravolin::bench {

inline double rss_mb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0;
}

// CPU time of every thread of the process, in ms, with nanosecond resolution.
inline double cpu_ms(pid_t pid) {
    double total_ns = 0;
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double on_cpu_ns = 0;
        if (schedstat >> on_cpu_ns) total_ns += on_cpu_ns;
    }
    return total_ns / 1e6;
}

}  // namespace dravolin::bench
