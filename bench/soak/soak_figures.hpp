#pragma once

// The soak's figures and their one line: printed once a minute while it runs and at the end.

#include <string>

namespace dravolin::soak {

struct SoakFigures {
    double seconds = 0;
    unsigned long long seed = 0;
    long user_actions = 0;
    long injected_presses = 0;
    long unmatched_downs = 0;
    // Held keys still down a second after they had to go up, and modifiers down past a second.
    long held_faults = 0;
    long modifier_faults = 0;
    long longest_injected_hold_ms = 0;
    double rss_start_mb = 0;
    double rss_end_mb = 0;
    double rss_peak_mb = 0;
    double cpu_ms_per_s_idle = 0;
    int crashes = 0;
    long profile_mismatches = 0;
    long gate_faults = 0;
    // Command lines that failed among several at once.
    long command_failures = 0;
    // The program's ends after the close box that were no clean exit.
    long bad_ends = 0;
    std::string exit_status = "running";

    std::string line() const;
    // What the CI run fails on; long holds are a figure, not a verdict.
    bool passed() const;
};

}  // namespace dravolin::soak
