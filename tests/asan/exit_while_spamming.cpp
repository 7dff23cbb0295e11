// Ends the process by returning from main while the engine's worker is in the middle of a hold,
// as closing the program mid-spam does. Built with AddressSanitizer: any object that the worker
// touches after the exit path has destroyed it is reported and fails the run. The worker stays
// busy for a while after main returns, so every table it uses is exercised during the exit.
//
// Usage: exit_while_spamming fake    the engine on a counting backend
//        exit_while_spamming xtest   the process-wide engine on XTest, with the hotkey
//                                    listeners running (needs an X display)
// Exit status 0 when the exit was clean and nothing was left held.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "core/engine/humanizer.hpp"
#include "core/engine/input_handler.hpp"
#include "core/engine/spammer.hpp"
#include "core/focus/window_focus.hpp"
#include "core/input/hotkey_capture_manager.hpp"

namespace {

using namespace std::chrono_literals;

// Plain atomics: never destroyed in a way that matters, so the final check can read them.
std::atomic<int> g_held{0};
std::atomic<int> g_presses{0};
const char* g_mode = "";

// Counts what is held; it outlives nothing, so it must be destroyed with the handler.
class CountingInjection : public dravolin::InjectionBackend {
  public:
    std::string name() const override { return "counting"; }
    bool press(const dravolin::Key&) override { return down(); }
    bool release(const dravolin::Key&) override { return up(); }
    bool can_press(const dravolin::Key&) const override { return true; }

  private:
    static bool down() {
        g_held += 1;
        g_presses += 1;
        return true;
    }
    static bool up() {
        g_held -= 1;
        return true;
    }
};

// The fake engine, built like the process-wide one: function-local statics made on first use.
dravolin::Spammer& fake_engine() {
    static dravolin::InputHandler input(&dravolin::get_humanizer(),
                                        std::make_unique<CountingInjection>());
    static dravolin::WindowFocusManager focus(nullptr);
    static dravolin::Spammer engine(&dravolin::get_humanizer(), &input, &focus);
    return engine;
}

bool key_is_down(Display* display, KeySym keysym) {
    char keys[32];
    XQueryKeymap(display, keys);
    unsigned keycode = XKeysymToKeycode(display, keysym);
    return keycode != 0 && (keys[keycode / 8] & (1 << (keycode % 8))) != 0;
}

bool left_button_down(Display* display) {
    Window root, child;
    int rx, ry, wx, wy;
    unsigned mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rx, &ry, &wx, &wy, &mask);
    return (mask & Button1Mask) != 0;
}

// Registered first, so it runs last, after every static object has been destroyed.
void check_released() {
    bool held;
    if (std::string(g_mode) == "xtest") {
        Display* display = XOpenDisplay(nullptr);
        held = display == nullptr || key_is_down(display, XK_a) || left_button_down(display);
        if (display) XCloseDisplay(display);
    } else {
        held = g_held != 0 || g_presses == 0;
    }
    std::printf("exit_while_spamming %s: %s\n", g_mode, held ? "LEFT HELD" : "released");
    std::fflush(stdout);
    if (held) std::_Exit(1);
}

// Registered after the engine exists and before its worker starts: at exit it runs after the
// objects that the worker made on first use are gone and before the engine is, while the
// worker still presses.
void keep_worker_busy() {
    std::this_thread::sleep_for(300ms);
}

bool wait_for(const auto& condition) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    g_mode = argc > 1 ? argv[1] : "";
    bool xtest = std::string(g_mode) == "xtest";
    if (!xtest && std::string(g_mode) != "fake") {
        std::puts("usage: exit_while_spamming fake|xtest");
        return 2;
    }
    std::atexit(check_released);
    Display* display = xtest ? XOpenDisplay(nullptr) : nullptr;
    if (xtest && display == nullptr) {
        std::puts("exit_while_spamming xtest: no X display");
        std::_Exit(2);
    }
    dravolin::Spammer& engine = xtest ? dravolin::get_spammer() : fake_engine();
    // On X11 the hotkey listeners run too: they see the engine's own events and drop them.
    if (xtest && !dravolin::get_hotkey_capture_manager().start()) std::_Exit(2);
    std::atexit(keep_worker_busy);
    engine.set_window_settings("", false);
    engine.set_keys(dravolin::parse_listed_keys({"a", "left_click"}));
    engine.start();
    // Several passes, so that everything the worker uses has been made, then a moment in which
    // the key is down.
    bool ready = wait_for([&] { return engine.action_count() >= 6; }) &&
                 wait_for([&] { return xtest ? key_is_down(display, XK_a) : g_held > 0; });
    if (display) XCloseDisplay(display);
    if (!ready) {
        std::printf("exit_while_spamming %s: the engine did not press\n", g_mode);
        std::_Exit(1);
    }
    return 0;
}
