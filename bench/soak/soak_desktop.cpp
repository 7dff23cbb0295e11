/*
 * Runs the X11 desktop that the soak plays on and answers questions about it. A window manager if
 * none runs, a tray dock and two terminals are started as child processes, and the destructor ends
 * them again. Switching windows goes through requests to the manager, and the moment of a switch
 * is taken from the server's clock, so it can be compared with other server times. Both times come
 * from property changes on the root window, which one routine collects from the event queue. The
 * remaining queries read window positions, popups, the pointer and screen pixels straight from the
 * server.
 */
#include "soak_desktop.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "../../tests/gui_x11/program_window.hpp"

extern char** environ;

namespace dravolin::soak {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto PATIENCE = std::chrono::seconds(15);
constexpr auto ACTIVATE_PATIENCE = std::chrono::seconds(3);
// With a patience of 3 s, one activation asks about ten times at most.
constexpr auto ASK_AGAIN = std::chrono::milliseconds(300);
// The tray: a strip in the top right corner, its icons as wide as Qt's (22 pixels here).
constexpr int TRAY_WIDTH = 80;
constexpr int TRAY_HEIGHT = 32;
constexpr int TRAY_ICON_SIZE = 22;

std::optional<Window> window_property(Display* display, Window window, const char* name) {
    auto value = test_support::single_property(display, window, name, XA_WINDOW);
    if (!value) return std::nullopt;
    return static_cast<Window>(*value);
}

// The guard matters: kill with -1 would signal every process the user may signal, and with 0 the
// soak's own process group. waitpid then blocks until the child has gone, so no zombie stays
// behind.
void end_child(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

}  // namespace

// The root's property changes carry the server's time: that of the manager's change of the
// window in front, and that of a change of the soak's own to read the clock.
SoakDesktop::SoakDesktop(Display* display)
    : _display(display),
      _active_atom(XInternAtom(display, "_NET_ACTIVE_WINDOW", False)),
      _clock_atom(XInternAtom(display, "DRAVOLIN_SOAK_CLOCK", False)) {
    // Without this mask the server sends no PropertyNotify for the root, and neither the
    // activation time nor the clock would ever be updated.
    XSelectInput(_display, DefaultRootWindow(_display), PropertyChangeMask);
}

// The window manager goes last, after the windows it manages. A manager that was already running
// is left alone, since its pid is never stored here.
SoakDesktop::~SoakDesktop() {
    end_child(_other_terminal);
    end_child(_terminal);
    end_child(_tray);
    end_child(_window_manager);
}

bool SoakDesktop::_has_window_manager() const {
    return window_property(_display, DefaultRootWindow(_display), "_NET_SUPPORTING_WM_CHECK")
        .has_value();
}

// Returns the child's pid, or -1 when the spawn fails, a value end_child ignores. The child's
// output goes to /dev/null, out of the soak's own.
pid_t SoakDesktop::_spawn(const std::vector<std::string>& command) const {
    // argv needs writable char pointers, so the strings are copied. The copy is not resized
    // afterwards, which keeps those pointers valid until the spawn.
    std::vector<std::string> arguments = command;
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

bool SoakDesktop::start(std::string& why) {
    if (!_has_window_manager()) {
        _window_manager = _spawn({"openbox"});
        const auto deadline = Clock::now() + PATIENCE;
        // A spawned process is not yet a working manager: the loop waits until the root carries
        // the property by which a manager announces itself.
        while (!_has_window_manager() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!_has_window_manager()) {
            why = "no window manager on the display, and openbox did not start";
            return false;
        }
    }
    // A dock that takes no focus, as a desktop panel's tray.
    _tray = _spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                    "--width", std::to_string(TRAY_WIDTH), "--height", std::to_string(TRAY_HEIGHT),
                    "--SetDockType", "true"});
    if (_tray < 0) {
        why = "trayer did not start";
        return false;
    }
    // Both terminals are launched before either result is checked, and each wait may last the full
    // 15 s.
    const auto target = _start_terminal(TARGET_TITLE, "80x60+0+0", _terminal);
    const auto other = _start_terminal(OTHER_TITLE, "40x10+0-0", _other_terminal);
    if (!target || !other) {
        why = "xterm did not show its window";
        return false;
    }
    _target = *target;
    _other = *other;
    return true;
}

// The game's stand-in: every key it receives goes to `cat`, which prints nothing back.
std::optional<Window> SoakDesktop::_start_terminal(const char* title, const char* geometry,
                                                   pid_t& pid) {
    pid = _spawn({"xterm", "-T", title, "-geometry", geometry, "-e", "sh", "-c",
                  "stty -echo; cat >/dev/null"});
    const auto deadline = Clock::now() + PATIENCE;
    std::optional<Window> found;
    while (!(found = _find_by_pid(pid)) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return found;
}

std::optional<Window> SoakDesktop::_find_by_pid(pid_t pid) const {
    return test_support::find_program_window(_display, pid);
}

// The middle of the rightmost icon, in root coordinates: on a screen 1920 wide, 1920 - 11 - 1 =
// 1908 across and 32 / 2 = 16 down.
std::pair<int, int> SoakDesktop::tray_icon_spot() const {
    const int width = DisplayWidth(_display, DefaultScreen(_display));
    return {width - TRAY_ICON_SIZE / 2 - 1, TRAY_HEIGHT / 2};
}

std::optional<Window> SoakDesktop::active_window() const {
    return window_property(_display, DefaultRootWindow(_display), "_NET_ACTIVE_WINDOW");
}

// Takes the root's waiting property notices off the queue in order of arrival, so the latest time
// wins for each atom. Events of other types stay queued.
void SoakDesktop::_take_property_events() {
    XEvent event;
    while (XCheckTypedWindowEvent(_display, DefaultRootWindow(_display), PropertyNotify, &event)) {
        if (event.xproperty.atom == _active_atom) _active_changed_at = event.xproperty.time;
        if (event.xproperty.atom == _clock_atom) _clock_read_at = event.xproperty.time;
    }
}

// A change of no bytes, which the server stamps with its time, as ICCCM's clients do.
unsigned long SoakDesktop::server_time() {
    XChangeProperty(_display, DefaultRootWindow(_display), _clock_atom, XA_INTEGER, 8,
                    PropModeAppend, nullptr, 0);
    // The round trip ensures that the notice of the change above is in the queue before it is
    // read. False keeps the queued events; True would discard them, window switches included.
    XSync(_display, False);
    _take_property_events();
    return _clock_read_at;
}

void SoakDesktop::_ask_to_activate(Window window) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = _active_atom;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // from a pager: the manager obeys without second thoughts
    event.xclient.data.l[1] = CurrentTime;
    // The request goes to the root with these two masks because a window manager listens there;
    // sent to the window itself, it would not reach the manager.
    XSendEvent(_display, DefaultRootWindow(_display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(_display);
}

// A click the program sends as the switch is made lands on the window under the pointer, which
// the manager then brings back to the front: asked again, as a person clicks the task bar again.
bool SoakDesktop::activate(Window window) {
    _take_property_events();
    // A window already in front causes no property change to take a time from, so the present
    // server time stands in and no request is counted.
    if (active_window() == window) {
        _activated_at = server_time();
        _activate_asks = 0;
        return true;
    }
    const auto deadline = Clock::now() + ACTIVATE_PATIENCE;
    // The clock's epoch lies far enough back that the first pass asks at once instead of waiting
    // 300 ms.
    Clock::time_point asked{};
    _activate_asks = 0;
    while (Clock::now() < deadline) {
        if (Clock::now() - asked >= ASK_AGAIN) {
            _ask_to_activate(window);
            asked = Clock::now();
            ++_activate_asks;
        }
        // The change's notice comes before the reply that shows it.
        if (active_window() == window) {
            // The stored time is that of the manager's change, not of this poll, which may come
            // several milliseconds later.
            _take_property_events();
            _activated_at = _active_changed_at;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // After a timeout _activated_at still holds the time of the last successful activation.
    return false;
}

bool SoakDesktop::pointer_on(Window window) const {
    Window root = None, child = None;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned mask = 0;
    const Window top = DefaultRootWindow(_display);
    if (!XQueryPointer(_display, top, &root, &child, &root_x, &root_y, &x, &y, &mask)) return false;
    // `child` is the manager's frame of the top-level window under the pointer.
    for (Window inside = window; inside != None && inside != top;) {
        if (inside == child) return true;
        Window parent = None, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(_display, inside, &root, &parent, &children, &count)) return false;
        // Only the parent is wanted, but Xlib allocates the list of children too and leaves it to
        // the caller to free.
        if (children != nullptr) XFree(children);
        inside = parent;
    }
    return false;
}

std::string SoakDesktop::title(Window window) const {
    char* name = nullptr;
    if (!XFetchName(_display, window, &name) || name == nullptr) return {};
    std::string title = name;
    XFree(name);
    return title;
}

// Popups are recognised as visible direct children of the root with override_redirect set, the
// flag by which menus and the like bypass the window manager.
std::vector<Window> SoakDesktop::popups() const {
    std::vector<Window> found;
    Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(_display, DefaultRootWindow(_display), &root, &parent, &children, &count))
        return found;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(_display, children[i], &attributes) &&
            attributes.map_state == IsViewable && attributes.override_redirect) {
            found.push_back(children[i]);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

// Compares with a list taken earlier by popups(), so windows that were already up do not count. If
// several are new, the lowest in the stacking order is returned, as XQueryTree lists from bottom
// to top.
std::optional<SoakDesktop::Area> SoakDesktop::new_popup(const std::vector<Window>& before) const {
    for (Window window : popups()) {
        if (std::find(before.begin(), before.end(), window) != before.end()) continue;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(_display, window, &attributes)) continue;
        // The attributes give a position relative to the parent; origin() gives that of the
        // window's contents on the root, which clicks need.
        auto [x, y] = origin(window);
        return Area{x, y, attributes.width, attributes.height};
    }
    return std::nullopt;
}

std::pair<int, int> SoakDesktop::origin(Window window) const {
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(_display, window, DefaultRootWindow(_display), 0, 0, &x, &y, &child);
    return {x, y};
}

std::pair<int, int> SoakDesktop::target_spot() const {
    auto [x, y] = origin(_target);
    return {x + 200, y + 300};
}

unsigned long SoakDesktop::pixel(int x, int y) const {
    // front() is valid even when the image cannot be read, since _pixels returns width times
    // height values in either case.
    return row(x, y, 1).front();
}

std::vector<unsigned long> SoakDesktop::row(int x, int y, int width) const {
    return _pixels(x, y, width, 1);
}

std::vector<unsigned long> SoakDesktop::column(int x, int y, int height) const {
    return _pixels(x, y, 1, height);
}

// Row by row.
std::vector<unsigned long> SoakDesktop::_pixels(int x, int y, int width, int height) const {
    std::vector<unsigned long> pixels(static_cast<std::size_t>(width * height), 0);
    XImage* image =
        XGetImage(_display, DefaultRootWindow(_display), x, y, width, height, AllPlanes, ZPixmap);
    // A failed read yields zeros, which a caller cannot tell from black pixels.
    if (image == nullptr) return pixels;
    for (int j = 0; j < height; ++j) {
        // Index j * width + i: in an area 3 wide, the pixel at column 1 of row 2 is number 7. The
        // mask keeps the low 24 bits, so bits above the colour cannot upset a comparison.
        for (int i = 0; i < width; ++i)
            pixels[std::size_t(j * width + i)] = XGetPixel(image, i, j) & 0xffffff;
    }
    XDestroyImage(image);
    return pixels;
}

}  // namespace dravolin::soak
