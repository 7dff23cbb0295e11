#include "core/engine/precise_sleep.hpp"

// A POSIX deadline sleep; the Windows one is in platform/win32/precise_sleep.cpp.
#include <sys/prctl.h>

#include <cerrno>
#include <ctime>

namespace dravolin {

namespace {

// The kernel may delay a timer by the thread's timer slack (50 us by default); ask for the
// smallest slack once per thread that sleeps here.
void reduce_timer_slack() {
    thread_local bool done = false;
    if (done) return;
    done = true;
#ifdef PR_SET_TIMERSLACK
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

}  // namespace

// steady_clock is CLOCK_MONOTONIC on Linux, so its time points are absolute deadlines for
// clock_nanosleep; an absolute deadline does not drift when a signal interrupts the sleep.
void precise_sleep_until(Clock::time_point deadline) {
    reduce_timer_slack();
    auto since_epoch = deadline.time_since_epoch();
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(secs.count());
    ts.tv_nsec = static_cast<long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - secs).count());
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

}  // namespace dravolin
