#pragma once

// The least any press can cost on this machine: a loop that sends a flushed XTest key-down,
// sleeps until an absolute deadline with clock_nanosleep and sends a flushed key-up, with
// nothing else. Run beside a benchmark in the same process, it gives the limit that the
// program's own cost per action is compared with (cpu_ratio_to_bare).

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/prctl.h>
#include <time.h>

#include <cstddef>
#include <vector>

namespace dravolin::bench {

inline double thread_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

inline void sleep_until(timespec deadline) {
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {
    }
}

inline timespec after(timespec from, double seconds) {
    auto nanoseconds = static_cast<long long>(seconds * 1e9) + from.tv_nsec;
    from.tv_sec += static_cast<time_t>(nanoseconds / 1000000000);
    from.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
    return from;
}

inline timespec monotonic_now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

// Presses "a" once per hold; after each release sleeps the gap that follows it (0 for none).
// Returns the thread CPU seconds per press spent from each down event to the end of its hold
// and release, plus the gap's sleep when `count_gap` is set, as the benchmark counts its own.
inline double bare_cpu_per_press(const std::vector<double>& holds, const std::vector<double>& gaps,
                                 bool count_gap) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr || holds.empty()) return 0.0;
    // The same timer slack as the program's own sleeps ask for.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    unsigned keycode = XKeysymToKeycode(display, XK_a);
    double cpu = 0.0;
    for (std::size_t i = 0; i < holds.size(); ++i) {
        double gap = i < gaps.size() ? gaps[i] : 0.0;
        double before = thread_cpu_seconds();
        XTestFakeKeyEvent(display, keycode, True, CurrentTime);
        XFlush(display);
        sleep_until(after(monotonic_now(), holds[i]));
        XTestFakeKeyEvent(display, keycode, False, CurrentTime);
        XFlush(display);
        timespec released = monotonic_now();
        if (!count_gap) cpu += thread_cpu_seconds() - before;
        if (gap > 0.0) sleep_until(after(released, gap));
        if (count_gap) cpu += thread_cpu_seconds() - before;
    }
    XCloseDisplay(display);
    return cpu / static_cast<double>(holds.size());
}

}  // namespace dravolin::bench
