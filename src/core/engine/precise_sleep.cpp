#include "core/engine/precise_sleep.hpp"

namespace dravolin {

namespace {

// Longer than the Windows tick (about 15.6 ms), to which a condition variable's timeout rounds.
constexpr auto PRECISE_STRETCH = std::chrono::milliseconds(20);

}  // namespace

void precise_sleep(double seconds) {
    if (!(seconds > 0.0)) return;
    precise_sleep_until(Clock::now() + to_clock_duration(seconds));
}

bool precise_sleep_until(Clock::time_point deadline, const EventFlag& interrupt) {
    if (interrupt.wait_until(deadline - PRECISE_STRETCH)) return true;
    precise_sleep_until(deadline);
    return interrupt.is_set();
}

}  // namespace dravolin
