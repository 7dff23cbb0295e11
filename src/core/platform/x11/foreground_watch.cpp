#include "core/platform/x11/foreground_watch.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "core/log.hpp"

namespace dravolin {

std::unique_ptr<ForegroundWatch> ForegroundWatch::start(const char* display_name) {
    auto desktop = XcbDesktop::connect(display_name);
    if (!desktop) return nullptr;
    std::unique_ptr<ForegroundWatch> watch(new ForegroundWatch(std::move(desktop)));
    if (pipe2(watch->_wake, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
    // Selected before the first reading, so that no change between the two is missed.
    watch->_desktop->watch_properties(watch->_desktop->root(), true);
    watch->_follow_window_manager();
    watch->_announce_changes = true;
    watch->_thread = std::thread([raw = watch.get()] { raw->_run(); });
    return watch;
}

ForegroundWatch::ForegroundWatch(std::unique_ptr<XcbDesktop> desktop)
    : _desktop(std::move(desktop)) {}

ForegroundWatch::~ForegroundWatch() {
    if (_thread.joinable()) {
        char byte = 0;
        while (write(_wake[1], &byte, 1) < 0 && errno == EINTR) {
        }
        _thread.join();
    }
    for (int end : _wake) {
        if (end >= 0) close(end);
    }
}

std::optional<ForegroundReading> ForegroundWatch::reading() const {
    std::lock_guard lock(_mutex);
    return _reading;
}

bool ForegroundWatch::follows_window_manager() const {
    return reading().has_value();
}

void ForegroundWatch::_publish(std::optional<ForegroundReading> reading) {
    std::lock_guard lock(_mutex);
    _reading = std::move(reading);
}

void ForegroundWatch::_run() noexcept {
    try {
        while (_wait_for_events()) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(_desktop->connection())) {
                _on_event(*event);
                std::free(event);
            }
        }
    } catch (...) {
        // Out of memory: the last reading stays, which errs no further than before the watch.
    }
    // With the connection gone nothing is known of the window in front any more.
    if (_desktop->is_broken()) _publish(ForegroundReading{});
}

bool ForegroundWatch::_wait_for_events() {
    xcb_flush(_desktop->connection());
    pollfd waits[2] = {{xcb_get_file_descriptor(_desktop->connection()), POLLIN, 0},
                       {_wake[0], POLLIN, 0}};
    for (;;) {
        if (_desktop->is_broken()) return false;
        // Events already read off the socket with a reply are waiting in XCB's queue.
        if (xcb_generic_event_t* event = xcb_poll_for_queued_event(_desktop->connection())) {
            _on_event(*event);
            std::free(event);
            continue;
        }
        int ready = poll(waits, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || (waits[1].revents & POLLIN) != 0) return false;
        return true;
    }
}

void ForegroundWatch::_on_event(const xcb_generic_event_t& event) {
    // Errors (response type 0) of requests on windows that have gone are of no interest.
    const int type = event.response_type & 0x7f;
    if (type == XCB_DESTROY_NOTIFY) {
        const auto& destroyed = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        if (destroyed.window == _manager_check) _follow_window_manager();
        return;
    }
    if (type != XCB_PROPERTY_NOTIFY) return;
    const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    const auto& atoms = _desktop->atoms();
    if (notify.window == _desktop->root()) {
        if (notify.atom == atoms.supporting_wm_check || notify.atom == atoms.supported) {
            _follow_window_manager();
        } else if (notify.atom == atoms.active_window && _manager_named_active) {
            _follow_active_window();
        }
    } else if (_active && notify.window == *_active) {
        if (notify.atom == atoms.wm_name || notify.atom == XCB_ATOM_WM_NAME ||
            notify.atom == atoms.wm_pid || notify.atom == XCB_ATOM_WM_CLIENT_MACHINE) {
            _read_active_window();
        }
    }
}

// A window manager came, went or announced what it supports. Its check window is watched
// before it is read again, so that a manager that dies in between is noticed either way.
void ForegroundWatch::_follow_window_manager() {
    std::optional<xcb_window_t> check = _desktop->window_manager_check();
    if (check && check != _manager_check) {
        _desktop->watch_structure(*check);
        check = _desktop->window_manager_check();
    }
    _manager_check = check;
    const bool named_active = check && _desktop->has_active_window_property();
    if (named_active != _manager_named_active && _announce_changes) {
        log_line(named_active
                     ? "[WindowFocus] A window manager names the active window: following it"
                     : "[WindowFocus] No window manager names the active window any more: the "
                       "window in front is the one with the X input focus");
    }
    _manager_named_active = named_active;
    if (named_active) {
        _follow_active_window();
    } else {
        _publish(std::nullopt);
    }
}

// The window manager named another window active: its name and owner are watched instead.
void ForegroundWatch::_follow_active_window() {
    std::optional<xcb_window_t> active = _desktop->active_window();
    if (active != _active) {
        if (_active) _desktop->watch_properties(*_active, false);
        if (active) _desktop->watch_properties(*active, true);
        _active = active;
    }
    _read_active_window();
}

void ForegroundWatch::_read_active_window() {
    if (_manager_named_active) _publish(_desktop->reading(_active));
}

}  // namespace dravolin
