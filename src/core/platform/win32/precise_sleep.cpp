#include "core/engine/precise_sleep.hpp"

#include <windows.h>
// After windows.h, which it depends on.
#include <timeapi.h>

namespace dravolin {

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

// A high-resolution waitable timer (Windows 10 1803 and later) wakes within a fraction of a
// millisecond without raising the system-wide tick rate. Where the flag is refused, a normal
// timer with the tick raised to 1 ms by timeBeginPeriod is the best the system offers.
HANDLE create_timer() {
    HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                          TIMER_ALL_ACCESS);
    if (timer != nullptr) return timer;
    static const bool period_raised = (timeBeginPeriod(1) == TIMERR_NOERROR);
    (void)period_raised;
    return CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
}

class ThreadTimer {
  public:
    ThreadTimer() : handle(create_timer()) {}
    ~ThreadTimer() {
        if (handle != nullptr) CloseHandle(handle);
    }
    ThreadTimer(const ThreadTimer&) = delete;
    ThreadTimer& operator=(const ThreadTimer&) = delete;
    HANDLE handle;
};

HANDLE thread_timer() {
    thread_local ThreadTimer timer;
    return timer.handle;
}

// Waits the given number of 100 ns units; false when no timer could be used.
bool wait_relative(LONGLONG units) {
    HANDLE timer = thread_timer();
    if (timer == nullptr) return false;
    LARGE_INTEGER due;
    due.QuadPart = -units;  // negative: relative to now
    if (!SetWaitableTimerEx(timer, &due, 0, nullptr, nullptr, nullptr, 0)) return false;
    return WaitForSingleObject(timer, INFINITE) == WAIT_OBJECT_0;
}

}  // namespace

void precise_sleep_until(Clock::time_point deadline) {
    for (;;) {
        auto remaining = deadline - Clock::now();
        if (remaining <= Clock::duration::zero()) return;
        auto units = std::chrono::duration_cast<std::chrono::nanoseconds>(remaining).count() / 100;
        if (units < 1) units = 1;
        if (!wait_relative(units)) {
            // No timer at all: Sleep rounds to the tick, but never returns early.
            Sleep(static_cast<DWORD>(units / 10000 + 1));
        }
    }
}

}  // namespace dravolin
