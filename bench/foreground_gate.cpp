// The cost of the engine's look at the window in front before every press, with the platform's
// own windowing: the whole gate (own window, administrator's window, target title) asked of the
// system as three questions, and as the one reading the engine takes now; and the look at the
// window under the pointer before every click. On X11 with an EWMH window manager (openbox will
// do) the reading comes from the notifications followed; without one, from the input focus.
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
    // Before: three questions to the system for every look.
    double asked = microseconds_per_call(count, [&] {
        sink = focus.is_own_window_focused() || focus.is_elevated_window_focused() ||
               focus.is_target_window_focused();
    });
    // Now: one reading, which a backend that follows the foreground answers from memory.
    double read = microseconds_per_call(count, [&] {
        auto front = focus.read_foreground();
        sink =
            front.is_own.value_or(false) || front.is_elevated || focus.is_target_title(front.title);
    });
    // Before every click: the window under the pointer.
    double pointer = microseconds_per_call(count, [&] { sink = focus.is_pointer_on_own_window(); });
    std::printf(
        "foreground \"%s\": gate_asked_us=%.2f gate_read_us=%.2f pointer_test_us=%.1f (%d calls "
        "each)\n",
        focus.get_foreground_window_title().c_str(), asked, read, pointer, count);
    return 0;
}
