#pragma once

// Finding a program's top-level window on an X display and asking it to close, as a window
// manager does. Header-only: the acceptance test and the start-up benchmark share it.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/types.h>

#include <optional>

namespace dravolin::test_support {

// A property that holds one 32-bit item of `type` (a CARDINAL, a WINDOW); nothing when absent.
inline std::optional<long> single_property(Display* display, Window window, const char* name,
                                           Atom type) {
    Atom property = XInternAtom(display, name, True);
    if (property == None) return std::nullopt;
    Atom actual_type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1, False, type, &actual_type, &format,
                           &count, &after, &data) != Success ||
        data == nullptr) {
        return std::nullopt;
    }
    std::optional<long> value;
    if (format == 32 && count == 1) value = *reinterpret_cast<long*>(data);
    XFree(data);
    return value;
}

// The _NET_WM_PID property that Qt sets on its top-level windows; nothing when absent.
inline std::optional<pid_t> window_pid(Display* display, Window window) {
    auto pid = single_property(display, window, "_NET_WM_PID", XA_CARDINAL);
    if (!pid) return std::nullopt;
    return static_cast<pid_t>(*pid);
}

// The mapped top-level window of `pid`: a child of the root, or of a window manager's frame.
inline std::optional<Window> find_program_window(Display* display, pid_t pid, Window parent = None,
                                                 int depth = 0) {
    if (parent == None) parent = DefaultRootWindow(display);
    Window root = None, up = None, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count)) return std::nullopt;
    std::optional<Window> found;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) ||
            attributes.map_state != IsViewable) {
            continue;
        }
        if (window_pid(display, children[i]) == pid) {
            found = children[i];
        } else if (depth == 0) {
            found = find_program_window(display, pid, children[i], 1);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

// WM_DELETE_WINDOW, the message of a window's close button.
inline void send_delete_window(Display* display, Window window) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// A point inside a run of `width` pixels of colour `rgb` (0xRRGGBB) in the window's picture,
// the last such run in the topmost row that has one: `dx` right of its middle, a little below
// its top edge, in screen coordinates. A button found by its look, as a user finds it; nothing
// when no such run is shown.
struct ScreenPoint {
    int x = 0;
    int y = 0;
};
inline std::optional<ScreenPoint> coloured_run_point(Display* display, Window window,
                                                     unsigned long rgb, int width, int dx = 0) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return std::nullopt;
    XImage* image =
        XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    std::optional<ScreenPoint> inside;
    for (int y = 0; y < attributes.height && !inside; ++y) {
        int run = 0;
        for (int x = 0; x < attributes.width; ++x) {
            run = (XGetPixel(image, x, y) & 0xffffff) == rgb ? run + 1 : 0;
            if (run == width) inside = ScreenPoint{x - width / 2 + dx, y + 12};
        }
    }
    XDestroyImage(image);
    if (!inside) return std::nullopt;
    Window child = None;
    ScreenPoint on_screen;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), inside->x, inside->y,
                          &on_screen.x, &on_screen.y, &child);
    return on_screen;
}

}  // namespace dravolin::test_support
