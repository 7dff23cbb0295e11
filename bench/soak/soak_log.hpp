#pragma once

// The soak's own record: every user action, numbered, with its time since the start, in a
// file (kept with a failing run so that the seed's run can be followed step by step); faults
// go to the console as well.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace dravolin::soak {

class SoakLog {
  public:
    SoakLog(const std::filesystem::path& file, unsigned long long seed);
    ~SoakLog();
    SoakLog(const SoakLog&) = delete;
    SoakLog& operator=(const SoakLog&) = delete;

    void action(long number, const std::string& what);
    void note(const std::string& what);
    // One console line "soak_fault seed=... action=... ...", naming the latest action, and the
    // same in the file.
    void fault(const std::string& what);
    long faults() const { return _faults; }
    double seconds() const;
    // The same clock's reading at `when`.
    double seconds_at(std::chrono::steady_clock::time_point when) const;

  private:
    std::FILE* _file;
    unsigned long long _seed;
    long _faults = 0;
    long _action = 0;
    std::chrono::steady_clock::time_point _start = std::chrono::steady_clock::now();
};

}  // namespace dravolin::soak
