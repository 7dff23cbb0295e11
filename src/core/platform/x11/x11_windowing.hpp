#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/windowing.hpp"

namespace dravolin {

// Foreground title and window list from the window manager's EWMH properties on the root window:
// _NET_SUPPORTED, _NET_ACTIVE_WINDOW, _NET_CLIENT_LIST, and each client's _NET_WM_NAME (else
// WM_NAME), _NET_WM_PID and WM_CLIENT_MACHINE. It has an XCB connection of its own, so the engine's
// worker never shares a queue with the GUI or the listeners, and every error comes back with
// its reply: a window that closed between two requests reads as untitled, and nothing is
// printed and nothing aborts.
class X11Windowing : public WindowingBackend {
  public:
    // nullptr when no display opens or no EWMH window manager runs (_NET_ACTIVE_WINDOW not
    // among the root's _NET_SUPPORTED).
    static std::unique_ptr<X11Windowing> open(const char* display_name = nullptr);
    ~X11Windowing() override;
    X11Windowing(const X11Windowing&) = delete;
    X11Windowing& operator=(const X11Windowing&) = delete;

    std::string foreground_window_title() override;
    std::vector<WindowEntry> visible_windows() override;
    std::optional<bool> foreground_is_own() override;
    // X11 has no integrity levels: a client reaches every window.
    bool foreground_is_elevated() override { return false; }
    std::optional<bool> pointer_window_is_own() override;

  private:
    struct Atoms {
        xcb_atom_t supported, active_window, client_list, wm_name, utf8_string, wm_pid, wm_state,
            wm_state_hidden;
    };
    // A property's bytes, or nothing when it is absent or the request failed.
    struct Property {
        xcb_atom_t type;
        int format;
        std::vector<std::uint8_t> bytes;
    };

    X11Windowing(xcb_connection_t* connection, xcb_window_t root, Atoms atoms);
    std::optional<Property> _property(xcb_window_t window, xcb_atom_t name,
                                      std::uint32_t longest = 1024);
    std::optional<xcb_window_t> _active_window();
    std::string _title(xcb_window_t window);
    bool _is_shown(xcb_window_t window);
    std::vector<std::uint32_t> _cardinals(xcb_window_t window, xcb_atom_t name);

    xcb_connection_t* _connection;
    xcb_window_t _root;
    Atoms _atoms;
    std::string _host;
};

}  // namespace dravolin
