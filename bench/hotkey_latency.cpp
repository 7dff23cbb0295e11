// How fast a global hotkey reacts, and whether the listener keeps up with a flood of key events.
// X11 only: run under Xvfb (xvfb-run -a hotkey_latency). The events are sent with XTest from a
// connection of the bench's own, not through the program's injector, whose input the listeners
// drop.
#include "core/log.hpp"

#ifdef _WIN32

int main() {
    dravolin::log_line("hotkey_latency bench: X11 only");
    return 0;
}

#else

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/input/hotkey_capture_manager.hpp"
#include "core/platform/listeners.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int WARMUP_PRESSES = 20;
constexpr int PRESSES = 500;
constexpr int BURST_EVENTS = 10000;

// The manager's own log lines would mix with the figures: keep them off standard output while
// it starts and stops.
template <typename Action>
void quietly(Action action) {
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    action();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(null);
    close(saved);
}

// Waits for `counter` to reach `target`; false after a second without it.
bool wait_for(const std::atomic<int>& counter, int target) {
    auto deadline = Clock::now() + std::chrono::seconds(1);
    while (counter.load() < target) {
        if (Clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

void send_key(Display* display, unsigned keycode, bool press) {
    XTestFakeKeyEvent(display, keycode, press ? True : False, CurrentTime);
}

// Milliseconds from sending F8 to the toggle callback running, one press at a time.
std::vector<double> measure_latency(Display* display) {
    dravolin::HotkeyCaptureManager manager;
    std::atomic<int> toggles{0};
    Clock::time_point fired_at;
    manager.on_toggle([&] {
        fired_at = Clock::now();
        toggles.fetch_add(1);
    });
    manager.set_hotkey(dravolin::HotkeySlot::toggle, dravolin::Key::parse_display_name("F8"));
    bool started = false;
    quietly([&] { started = manager.start(); });
    if (!started) return {};

    unsigned f8 = XKeysymToKeycode(display, XK_F8);
    std::vector<double> latencies;
    for (int i = 0; i < WARMUP_PRESSES + PRESSES; ++i) {
        auto sent_at = Clock::now();
        send_key(display, f8, true);
        XFlush(display);
        bool arrived = wait_for(toggles, i + 1);
        if (arrived && i >= WARMUP_PRESSES) {
            latencies.push_back(
                std::chrono::duration<double, std::milli>(fired_at - sent_at).count());
        }
        send_key(display, f8, false);
        XFlush(display);
        if (!arrived) toggles.store(i + 1);
    }
    quietly([&] { manager.stop(); });
    return latencies;
}

// Sends BURST_EVENTS key events without pause (press and release of a..z in turn) and counts
// how many the listener delivered in the order sent.
int measure_burst(Display* display) {
    std::vector<std::string> sent;
    std::vector<unsigned> keycodes;
    for (int i = 0; i < BURST_EVENTS / 2; ++i) {
        char letter = static_cast<char>('a' + i % 26);
        keycodes.push_back(XKeysymToKeycode(display, XK_a + (letter - 'a')));
        sent.push_back(std::string("+") + letter);
        sent.push_back(std::string("-") + letter);
    }

    std::mutex mutex;
    std::vector<std::string> received;
    std::atomic<int> count{0};
    auto note = [&](char sign, const dravolin::ListenerKey& key) {
        const auto* code = std::get_if<dravolin::KeyCode>(&key);
        std::lock_guard lock(mutex);
        received.push_back(sign + (code && code->character ? *code->character : "?"));
        count.fetch_add(1);
    };
    auto listener = dravolin::platform_listener_factory().keyboard();
    if (!listener->start({[&](const dravolin::ListenerKey& key) { note('+', key); },
                          [&](const dravolin::ListenerKey& key) { note('-', key); }})) {
        return 0;
    }
    for (unsigned keycode : keycodes) {
        send_key(display, keycode, true);
        send_key(display, keycode, false);
    }
    XFlush(display);
    // Wait while events keep arriving.
    for (int last = -1; count.load() != last && count.load() < BURST_EVENTS;) {
        last = count.load();
        wait_for(count, BURST_EVENTS);
    }
    listener->stop();

    int in_order = 0;
    while (in_order < static_cast<int>(std::min(received.size(), sent.size())) &&
           received[in_order] == sent[in_order]) {
        ++in_order;
    }
    return in_order;
}

}  // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        dravolin::log_line("hotkey_latency bench: cannot open the X display (run under xvfb-run)");
        return 1;
    }
    std::vector<double> latencies = measure_latency(display);
    char line[128];
    std::snprintf(line, sizeof line, "hotkey_latency_ms p50=%.3f p99=%.3f",
                  percentile(latencies, 0.50), percentile(latencies, 0.99));
    dravolin::log_line(line);
    if (static_cast<int>(latencies.size()) != PRESSES) {
        dravolin::log_line("hotkey_latency lost presses=" +
                           std::to_string(PRESSES - static_cast<int>(latencies.size())));
    }
    int delivered = measure_burst(display);
    dravolin::log_line("burst_events=" + std::to_string(BURST_EVENTS) +
                       " delivered=" + std::to_string(delivered));
    XCloseDisplay(display);
    return 0;
}

#endif
