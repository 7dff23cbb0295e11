#include "core/engine/precise_sleep.hpp"

namespace dravolin {

void precise_sleep(double seconds) {
    if (!(seconds > 0.0)) return;
    precise_sleep_until(Clock::now() + to_clock_duration(seconds));
}

}  // namespace dravolin
