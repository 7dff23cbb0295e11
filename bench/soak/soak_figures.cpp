/*
 * Turns the soak's counters into one key=value line and into a pass or fail verdict, both read
 * from the fields as they stand at the call.
 */
#include "soak_figures.hpp"

#include <cstdio>

namespace dravolin::soak {

std::string SoakFigures::line() const {
    // A line past 767 characters is cut short by snprintf, not overrun; exit_status stands last,
    // so it would be lost first.
    char text[768];
    std::snprintf(text, sizeof text,
                  "soak_seconds=%.0f seed=%llu user_actions=%ld injected_presses=%ld "
                  "unmatched_downs=%ld held_faults=%ld modifier_faults=%ld "
                  "longest_injected_hold_ms=%ld rss_start_mb=%.1f "
                  "rss_end_mb=%.1f rss_peak_mb=%.1f cpu_ms_per_s_idle=%.3f crashes=%d "
                  "profile_mismatches=%ld gate_faults=%ld command_failures=%ld bad_ends=%ld "
                  "exit_status=%s",
                  seconds, seed, user_actions, injected_presses, unmatched_downs, held_faults,
                  modifier_faults, longest_injected_hold_ms, rss_start_mb, rss_end_mb, rss_peak_mb,
                  cpu_ms_per_s_idle, crashes, profile_mismatches, gate_faults, command_failures,
                  bad_ends, exit_status.c_str());
    return text;
}

bool SoakFigures::passed() const {
    // exit_status starts as "running", so figures taken before it is set fail here even with every
    // counter at 0.
    return unmatched_downs == 0 && held_faults == 0 && modifier_faults == 0 &&
           profile_mismatches == 0 && gate_faults == 0 && crashes == 0 && command_failures == 0 &&
           bad_ends == 0 && exit_status == "0";
}

}  // namespace dravolin::soak
