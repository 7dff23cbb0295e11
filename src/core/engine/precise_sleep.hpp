#pragma once

#include <chrono>

#include "core/engine/event_flag.hpp"

namespace dravolin {

using Clock = std::chrono::steady_clock;

// Sleeps used for every hold time and delay. std::this_thread::sleep_for is not precise enough:
// on Windows it rounds up to the system tick (about 15.6 ms), which would turn the drawn
// 10-40 ms holds and ~50 ms delays into multiples of the tick.
void precise_sleep(double seconds);
void precise_sleep_until(Clock::time_point deadline);
// The same, cut short when `interrupt` is set: true when it was set before the deadline. A long
// wait sleeps on the flag and only its last stretch on the precise timer, so the precision stays
// that of a short sleep.
bool precise_sleep_until(Clock::time_point deadline, const EventFlag& interrupt);

// Seconds as a duration of the sleep's clock.
inline Clock::duration to_clock_duration(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Wall-clock time in seconds since the epoch, for session start times and durations.
inline double wall_clock_seconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace dravolin
