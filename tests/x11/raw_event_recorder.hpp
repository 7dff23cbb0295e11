#pragma once

// Records every key and button press and release the X server processes, from any device, on
// a display connection and thread of its own, through XInput2 raw events. Each event is stamped
// with the steady clock when this client receives it. Header-only: the X11 tests and the
// injection benchmark share it.

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace dravolin::test_support {

class RawEventRecorder {
  public:
    using Clock = std::chrono::steady_clock;

    struct Event {
        bool is_button;
        unsigned detail;  // keycode or button number
        bool press;
        Clock::time_point received;
        int device = 0;          // the master device: tells apart two users of the display
        unsigned long time = 0;  // the server's time in ms, free of this client's delays
        int source = 0;          // the slave device: tells apart two hands on one master
    };

    RawEventRecorder() : _display(XOpenDisplay(nullptr)) {
        if (_display == nullptr || !_select_raw_events()) return;
        _thread = std::thread([this] { _run(); });
    }

    ~RawEventRecorder() {
        _stop = true;
        if (_thread.joinable()) _thread.join();
        if (_display != nullptr) XCloseDisplay(_display);
    }

    RawEventRecorder(const RawEventRecorder&) = delete;
    RawEventRecorder& operator=(const RawEventRecorder&) = delete;

    bool ok() const { return _thread.joinable(); }

    // The recorder's own connection, for keymap queries that must not share the injector's.
    Display* display() const { return _display; }

    std::vector<Event> events() const {
        std::lock_guard lock(_mutex);
        return _events;
    }

    // The events from the `first`-th on, for a reader that goes through them once.
    std::vector<Event> events_from(std::size_t first) const {
        std::lock_guard lock(_mutex);
        if (first >= _events.size()) return {};
        return {_events.begin() + static_cast<std::ptrdiff_t>(first), _events.end()};
    }

    void clear() {
        std::lock_guard lock(_mutex);
        _events.clear();
    }

    bool wait_for(std::size_t count, std::chrono::milliseconds timeout) const {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, timeout, [&] { return _events.size() >= count; });
    }

  private:
    bool _select_raw_events() {
        int event_base = 0, error_base = 0;
        if (!XQueryExtension(_display, "XInputExtension", &_xi_opcode, &event_base, &error_base)) {
            return false;
        }
        int major = 2, minor = 2;
        if (XIQueryVersion(_display, &major, &minor) != Success) return false;
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
        XISetMask(bits, XI_RawButtonPress);
        XISetMask(bits, XI_RawButtonRelease);
        XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
        XISelectEvents(_display, DefaultRootWindow(_display), &mask, 1);
        // Selected before the constructor returns, so no later injection is missed.
        XSync(_display, False);
        return true;
    }

    void _run() {
        pollfd fd{ConnectionNumber(_display), POLLIN, 0};
        while (!_stop) {
            if (XPending(_display) == 0 && poll(&fd, 1, 20) <= 0) continue;
            while (XPending(_display) > 0) _read_one();
        }
    }

    void _read_one() {
        XEvent event;
        XNextEvent(_display, &event);
        auto received = Clock::now();
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != _xi_opcode ||
            !XGetEventData(_display, cookie)) {
            return;
        }
        auto* raw = static_cast<XIRawEvent*>(cookie->data);
        int type = cookie->evtype;
        bool is_button = type == XI_RawButtonPress || type == XI_RawButtonRelease;
        bool press = type == XI_RawKeyPress || type == XI_RawButtonPress;
        Event recorded{is_button,     static_cast<unsigned>(raw->detail),
                       press,         received,
                       raw->deviceid, raw->time,
                       raw->sourceid};
        XFreeEventData(_display, cookie);
        {
            std::lock_guard lock(_mutex);
            _events.push_back(recorded);
        }
        _changed.notify_all();
    }

    Display* _display;
    int _xi_opcode = 0;
    std::atomic<bool> _stop{false};
    std::thread _thread;
    mutable std::mutex _mutex;
    mutable std::condition_variable _changed;
    std::vector<Event> _events;
};

}  // namespace dravolin::test_support
