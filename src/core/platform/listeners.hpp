#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "core/platform/listener_key.hpp"

namespace dravolin {

// Handlers of a keyboard listener; either may be empty. Called with a special key or a key code.
struct KeyboardHandlers {
    std::function<void(const ListenerKey&)> on_press;
    std::function<void(const ListenerKey&)> on_release;
};

// Handlers of a mouse listener; either may be empty. on_click: pointer position, button, true for
// a press. on_wheel: pointer position and one notch, which has no release.
struct MouseHandlers {
    std::function<void(int x, int y, MouseButton button, bool pressed)> on_click;
    std::function<void(int x, int y, MouseWheel wheel)> on_wheel;
};

// A global listener observes input anywhere on the desktop without consuming it, and calls its
// handlers on a thread of its own, one event at a time, in the order the events happened. It does
// not report input that this program injected itself. Several listeners may run at once, each
// independent of the others. A listener can be started once.
class KeyboardListener {
  public:
    virtual ~KeyboardListener() = default;
    // false when the platform's facility cannot be used; the reason was logged.
    virtual bool start(KeyboardHandlers handlers) = 0;
    // After stop returns no handler runs any more, except the one that called stop itself.
    virtual void stop() = 0;
};

class MouseListener {
  public:
    virtual ~MouseListener() = default;
    virtual bool start(MouseHandlers handlers) = 0;
    virtual void stop() = 0;
};

// Makes listeners; tests hand a factory of fakes to the components that own listeners.
struct ListenerFactory {
    std::function<std::unique_ptr<KeyboardListener>()> keyboard;
    std::function<std::unique_ptr<MouseListener>()> mouse;
};

// A factory of listeners of the given classes.
template <typename Keyboard, typename Mouse>
ListenerFactory make_listener_factory() {
    return {
        []() -> std::unique_ptr<KeyboardListener> { return std::make_unique<Keyboard>(); },
        []() -> std::unique_ptr<MouseListener> { return std::make_unique<Mouse>(); },
    };
}

// The platform's own listeners (Win32 low-level hooks, or X11 XInput2 raw events).
ListenerFactory platform_listener_factory();

// Whether the platform's listeners can run here (on X11: a display with XInput2).
bool platform_listeners_available();

// Ends a listener's worker thread: joins it, or detaches it when the thread itself asks (a
// handler that stops its own listener), since a thread cannot join itself.
inline void join_or_detach(std::thread& thread) {
    if (!thread.joinable()) return;
    if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();
    } else {
        thread.join();
    }
}

}  // namespace dravolin
