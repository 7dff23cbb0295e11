#pragma once

#include <functional>
#include <memory>
#include <thread>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace dravolin::x11 {

// XInput2 raw key or button events from the whole desktop, on a display connection and a thread
// of their own. Raw events reach the root window whatever window has the focus and whatever
// grabs are active, and they never consume the input. This program's own XTest input is dropped
// before the handler sees it.
class XInputSource {
  public:
    enum class Kind { keys, buttons };
    // Called on the source's thread with its connection, for the events of the chosen kind.
    using Handler = std::function<void(Display* display, const XIRawEvent& event)>;

    XInputSource() = default;
    ~XInputSource();
    XInputSource(const XInputSource&) = delete;
    XInputSource& operator=(const XInputSource&) = delete;

    // false, with one log line, when there is no display or it lacks XInput2. The events are
    // selected before it returns, so nothing that happens after it is missed.
    bool start(Kind kind, Handler handler);
    // Wakes the thread and waits for it, unless called from the handler itself.
    void stop();

    // Whether a display with XInput2 can be reached.
    static bool available();

    struct State;

  private:
    std::shared_ptr<State> _state;
    std::thread _thread;
};

}  // namespace dravolin::x11
