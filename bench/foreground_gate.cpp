// The cost of the engine's look at the window in front, with the platform's own windowing:
// the own-window test the worker makes before every action, and the whole gate it makes once a
// pass (own window, administrator's window, target title). On X11 it needs a display with an
// EWMH window manager (openbox will do); without one detection is off and it says so.
//   foreground_gate [COUNT]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/window_focus.hpp"

namespace {

template <typename Query>
double microseconds_per_call(int count, Query query) {
    auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) query();
    std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - started;
    return spent.count() / count;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
    dravolin::WindowFocusManager focus;
    if (!focus.is_available()) {
        std::printf("foreground detection is off here (no EWMH window manager): nothing to time\n");
        return 0;
    }
    focus.set_target_windows("no such window 7c2e, another");
    volatile bool sink = false;
    double own = microseconds_per_call(count, [&] { sink = focus.is_own_window_focused(); });
    double gate = microseconds_per_call(count, [&] {
        sink = focus.is_own_window_focused() || focus.is_elevated_window_focused() ||
               focus.is_target_window_focused();
    });
    std::printf("foreground \"%s\": own_window_test_us=%.1f whole_gate_us=%.1f (%d calls each)\n",
                focus.get_foreground_window_title().c_str(), own, gate, count);
    return 0;
}
