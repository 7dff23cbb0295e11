// The cost of the engine's look at the window in front before every press, with the platform's
// own windowing, one line per figure:
//   three_questions_us  the three questions asked one by one (title, own window, administrator's)
//   foreground_us       the same answers read together (on Windows from the watch's cache)
//   pointer_us          whether the window under the pointer is this program's (mouse presses)
// On X11 with an EWMH window manager (openbox will do) the reading comes from the notifications
// followed; without one, from the X input focus. Under Wine, start another program's window first
// (wine notepad &) so that the window in front is not this console's, as it is not during a game.
//   foreground_gate [COUNT]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "core/platform/windowing.hpp"

namespace {

template <typename Query>
double microseconds_per_call(int count, Query query) {
    query();  // a first call may start what later ones use
    auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) query();
    std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - started;
    return spent.count() / count;
}

const char* told(std::optional<bool> answer) {
    return !answer ? "untold" : *answer ? "yes" : "no";
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
    std::unique_ptr<dravolin::WindowingBackend> windowing = dravolin::create_platform_windowing();
    if (!windowing) {
        std::printf("no windowing here (no display): nothing to time\n");
        return 0;
    }
    volatile std::size_t sink = 0;
    double three = microseconds_per_call(count, [&] {
        sink = windowing->foreground_window_title().size() +
               windowing->foreground_is_own().value_or(false) + windowing->foreground_is_elevated();
    });
    double together = microseconds_per_call(count, [&] {
        dravolin::ForegroundReading reading = windowing->foreground();
        sink = reading.title.size() + reading.is_own.value_or(false) + reading.is_elevated;
    });
    double pointer = microseconds_per_call(
        count, [&] { sink = windowing->pointer_window_is_own().value_or(false); });

    dravolin::ForegroundReading reading = windowing->foreground();
    std::printf("foreground \"%s\": own=%s elevated=%s pointer_over_own=%s (%d calls each)\n",
                reading.title.c_str(), told(reading.is_own), reading.is_elevated ? "yes" : "no",
                told(windowing->pointer_window_is_own()), count);
    std::printf("three_questions_us=%.2f\n", three);
    std::printf("foreground_us=%.2f\n", together);
    std::printf("pointer_us=%.2f\n", pointer);
    return 0;
}
