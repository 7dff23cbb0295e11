/*
 * Writes timed lines to a file, flushing each so that it survives a crash of the soak; faults are
 * also counted and printed with the latest action's number.
 */
#include "soak_log.hpp"

namespace dravolin::soak {

SoakLog::SoakLog(const std::filesystem::path& file, unsigned long long seed)
    : _file(std::fopen(file.c_str(), "w")), _seed(seed) {}

SoakLog::~SoakLog() {
    if (_file != nullptr) std::fclose(_file);
}

double SoakLog::seconds() const {
    return seconds_at(std::chrono::steady_clock::now());
}

// Negative for a `when` before the log was constructed.
double SoakLog::seconds_at(std::chrono::steady_clock::time_point when) const {
    return std::chrono::duration<double>(when - _start).count();
}

void SoakLog::action(long number, const std::string& what) {
    // Set before the file check, so that fault() names the right action even when the file did not
    // open.
    _action = number;
    if (_file == nullptr) return;
    std::fprintf(_file, "%8.3f #%ld %s\n", seconds(), number, what.c_str());
    std::fflush(_file);
}

void SoakLog::note(const std::string& what) {
    if (_file == nullptr) return;
    std::fprintf(_file, "%8.3f   %s\n", seconds(), what.c_str());
    std::fflush(_file);
}

void SoakLog::fault(const std::string& what) {
    ++_faults;
    std::printf("soak_fault seed=%llu action=%ld t=%.1fs %s\n", _seed, _action, seconds(),
                what.c_str());
    std::fflush(stdout);
    note("FAULT " + what);
}

}  // namespace dravolin::soak
