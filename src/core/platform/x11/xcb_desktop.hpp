#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/windowing.hpp"

namespace dravolin {

// The desktop's top-level windows as one XCB connection of its own sees them: the window
// manager's EWMH properties on the root window (_NET_SUPPORTED, _NET_ACTIVE_WINDOW,
// _NET_CLIENT_LIST), each client's _NET_WM_NAME (else WM_NAME), _NET_WM_PID and
// WM_CLIENT_MACHINE, and what every X server has: the input focus and the pointer. Every error
// comes back with its reply: a window that closed between two requests reads as untitled, and
// nothing is printed and nothing aborts.
class XcbDesktop {
  public:
    // nullptr when no display opens. display_name nullptr: $DISPLAY.
    static std::unique_ptr<XcbDesktop> connect(const char* display_name = nullptr);
    ~XcbDesktop();
    XcbDesktop(const XcbDesktop&) = delete;
    XcbDesktop& operator=(const XcbDesktop&) = delete;

    xcb_connection_t* connection() const { return _connection; }
    xcb_window_t root() const { return _root; }
    bool is_broken() const;

    // Whether an EWMH window manager names the active window (_NET_ACTIVE_WINDOW among the
    // root's _NET_SUPPORTED).
    bool has_active_window_property();
    // The live window manager's check window: the root's _NET_SUPPORTING_WM_CHECK, when that
    // window exists and names itself the same way. A window manager that died leaves the
    // root's properties behind; its check window goes with its connection.
    std::optional<xcb_window_t> window_manager_check();
    // The window the window manager names active.
    std::optional<xcb_window_t> active_window();
    // The top-level window that has the keyboard focus, as the server itself tells it: with
    // the focus on PointerRoot the keys go to the window under the pointer.
    std::optional<xcb_window_t> focus_window();
    // The top-level window under the pointer.
    std::optional<xcb_window_t> pointer_window();
    // Whether the window a click would land on is this process's: the deepest window under the
    // pointer, or the nearest of its ancestors that names its process; nothing when none does.
    std::optional<bool> pointer_window_is_own();

    // The client window inside a window manager's frame (the one with WM_STATE); the window
    // itself when there is none.
    xcb_window_t client_of(xcb_window_t window);
    std::string title(xcb_window_t window);
    // Whether the window (or the client inside a window manager's frame) is this process's;
    // nothing when it names no process.
    std::optional<bool> is_own(xcb_window_t window);
    ForegroundReading reading(std::optional<xcb_window_t> window);
    std::vector<WindowEntry> visible_windows();

    // Asks for PropertyNotify events of the window; 0 as the mask stops them.
    void watch_properties(xcb_window_t window, bool watch);
    // Asks for DestroyNotify (and the rest of StructureNotify) of a window of another client.
    void watch_structure(xcb_window_t window);

    struct Atoms {
        xcb_atom_t supported, active_window, client_list, wm_name, utf8_string, wm_pid, wm_state,
            wm_state_hidden, icccm_wm_state, supporting_wm_check;
    };
    const Atoms& atoms() const { return _atoms; }

  private:
    // A property's bytes, or nothing when it is absent or the request failed.
    struct Property {
        xcb_atom_t type;
        int format;
        std::vector<std::uint8_t> bytes;
    };

    XcbDesktop(xcb_connection_t* connection, xcb_window_t root);
    std::optional<Property> _property(xcb_window_t window, xcb_atom_t name,
                                      std::uint32_t longest = 1024);
    std::vector<std::uint32_t> _cardinals(xcb_window_t window, xcb_atom_t name);
    bool _is_shown(xcb_window_t window);
    std::vector<xcb_window_t> _children(xcb_window_t window);
    std::optional<xcb_window_t> _parent(xcb_window_t window);
    std::optional<xcb_window_t> _top_level(xcb_window_t window);
    std::optional<xcb_window_t> _child_under_pointer(xcb_window_t window);
    // Whether the window names this process in _NET_WM_PID; nothing when it names none.
    std::optional<bool> _names_this_process(xcb_window_t window);

    xcb_connection_t* _connection;
    xcb_window_t _root;
    Atoms _atoms;
    std::string _host;
};

}  // namespace dravolin
