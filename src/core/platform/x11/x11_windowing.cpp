#include "core/platform/x11/x11_windowing.hpp"

#include <utility>

#include "core/log.hpp"

namespace dravolin {

std::unique_ptr<X11Windowing> X11Windowing::open(const char* display_name) {
    auto desktop = XcbDesktop::connect(display_name);
    if (!desktop) return nullptr;
    std::unique_ptr<ForegroundWatch> watch = ForegroundWatch::start(display_name);
    if (!watch || !watch->follows_window_manager()) {
        log_line(
            "[WindowFocus] No EWMH window manager: the window in front is the one with the X "
            "input focus");
        if (!desktop->focus_window()) {
            log_line(
                "[WindowFocus] No window has the input focus yet: with target windows set, "
                "spamming waits until one of them has it");
        }
    }
    return std::unique_ptr<X11Windowing>(new X11Windowing(std::move(desktop), std::move(watch)));
}

X11Windowing::X11Windowing(std::unique_ptr<XcbDesktop> desktop,
                           std::unique_ptr<ForegroundWatch> watch)
    : _desktop(std::move(desktop)), _watch(std::move(watch)) {}

bool X11Windowing::follows_window_manager() const {
    return _watch && _watch->follows_window_manager();
}

// Asked afresh, not from the watch: a caller of these wants the server's word of this moment.
// The same source as the watch's, so both answers agree.
std::optional<xcb_window_t> X11Windowing::_front_window() {
    return follows_window_manager() ? _desktop->active_window() : _desktop->focus_window();
}

std::string X11Windowing::foreground_window_title() {
    return _desktop->reading(_front_window()).title;
}

std::optional<bool> X11Windowing::foreground_is_own() {
    return _desktop->reading(_front_window()).is_own;
}

std::vector<WindowEntry> X11Windowing::visible_windows() {
    return _desktop->visible_windows();
}

ForegroundReading X11Windowing::foreground() {
    if (_watch) {
        if (auto reading = _watch->reading()) return *reading;
    }
    return _focus_reading();
}

// Without a window manager's word the focus is asked for at every look; while the same window
// keeps it, its client and owner are kept and only its title is read again.
ForegroundReading X11Windowing::_focus_reading() {
    auto window = _desktop->focus_window();
    if (!window) return {};
    std::lock_guard lock(_focus_mutex);
    if (window != _focused) {
        _focused = window;
        _focused_client = _desktop->client_of(*window);
        _focused_own = _desktop->is_own(_focused_client);
    }
    return {_desktop->title(_focused_client), _focused_own, false};
}

std::optional<bool> X11Windowing::pointer_window_is_own() {
    return _desktop->pointer_window_is_own();
}

std::unique_ptr<WindowingBackend> create_platform_windowing() {
    return X11Windowing::open();
}

}  // namespace dravolin
