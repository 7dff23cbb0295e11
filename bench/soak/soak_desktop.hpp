#pragma once

// The desktop around the program: a window manager (openbox, started when the display has
// none), a panel's tray (trayer, in the screen's top right corner), an xterm as the window a
// player's game would be and a second one that is no game, EWMH requests to bring a window to the
// front as a task bar does, the server's clock, and the colour of a pixel on the screen.

#include <X11/Xlib.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dravolin::soak {

class SoakDesktop {
  public:
    explicit SoakDesktop(Display* display);
    ~SoakDesktop();
    SoakDesktop(const SoakDesktop&) = delete;
    SoakDesktop& operator=(const SoakDesktop&) = delete;

    // Starts what is missing; false with a reason when something could not start.
    bool start(std::string& why);

    Window target() const { return _target; }
    static constexpr const char* TARGET_TITLE = "soak target";
    // A window no target text names.
    Window other() const { return _other; }
    static constexpr const char* OTHER_TITLE = "notes";

    struct Area {
        int x, y, width, height;
    };
    // The mapped override-redirect windows (menus, drop-down lists), and one that was not
    // among `before`.
    std::vector<Window> popups() const;
    std::optional<Area> new_popup(const std::vector<Window>& before) const;

    // _NET_ACTIVE_WINDOW as a pager asks for it; waits until the manager has done it.
    bool activate(Window window);
    // The server time at which the manager set _NET_ACTIVE_WINDOW to the window of the latest
    // activate(); the time of that call when it was in front already.
    unsigned long activated_at() const { return _activated_at; }
    // How often the latest activate() asked the manager.
    int activate_asks() const { return _activate_asks; }
    std::optional<Window> active_window() const;
    // The server's time now: after every request this client has made.
    unsigned long server_time();
    // Whether the pointer is over `window` and not over another window covering it there.
    bool pointer_on(Window window) const;
    std::string title(Window window) const;
    // The top-left corner of a window's inside, in root coordinates.
    std::pair<int, int> origin(Window window) const;
    // The middle of the program's icon in the tray: the only icon there, at the tray's right end.
    std::pair<int, int> tray_icon_spot() const;
    // Where a player's mouse rests: inside the xterm, away from its edges.
    std::pair<int, int> target_spot() const;
    // 0xRRGGBB of the screen at root coordinates.
    unsigned long pixel(int x, int y) const;
    // The colours of `width` pixels from (x, y) rightwards.
    std::vector<unsigned long> row(int x, int y, int width) const;
    // The colours of `height` pixels from (x, y) downwards.
    std::vector<unsigned long> column(int x, int y, int height) const;

  private:
    std::vector<unsigned long> _pixels(int x, int y, int width, int height) const;
    bool _has_window_manager() const;
    pid_t _spawn(const std::vector<std::string>& command) const;
    std::optional<Window> _find_by_pid(pid_t pid) const;
    std::optional<Window> _start_terminal(const char* title, const char* geometry, pid_t& pid);
    void _take_property_events();
    void _ask_to_activate(Window window);

    Display* _display;
    pid_t _window_manager = -1;
    pid_t _tray = -1;
    pid_t _terminal = -1;
    pid_t _other_terminal = -1;
    Window _target = 0;
    Window _other = 0;
    Atom _active_atom;
    Atom _clock_atom;
    unsigned long _active_changed_at = 0;
    unsigned long _clock_read_at = 0;
    unsigned long _activated_at = 0;
    int _activate_asks = 0;
};

}  // namespace dravolin::soak
