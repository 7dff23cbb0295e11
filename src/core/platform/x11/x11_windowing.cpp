#include "core/platform/x11/x11_windowing.hpp"

#include <utility>

#include "core/log.hpp"

namespace dravolin {

std::unique_ptr<X11Windowing> X11Windowing::open(const char* display_name) {
    auto desktop = XcbDesktop::connect(display_name);
    if (!desktop) return nullptr;
    std::unique_ptr<ForegroundWatch> watch;
    if (desktop->has_active_window_property()) {
        watch = ForegroundWatch::start(display_name);
    } else {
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

// Asked afresh, not from the watch: a caller of these wants the server's word of this moment.
std::optional<xcb_window_t> X11Windowing::_front_window() {
    if (_desktop->has_active_window_property()) return _desktop->active_window();
    return _desktop->focus_window();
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
    if (_watch) return _watch->reading();
    return _desktop->reading(_desktop->focus_window());
}

std::optional<bool> X11Windowing::pointer_window_is_own() {
    return _desktop->pointer_window_is_own();
}

std::unique_ptr<WindowingBackend> create_platform_windowing() {
    return X11Windowing::open();
}

}  // namespace dravolin
