#pragma once

#include <X11/Xlib.h>

#include <vector>

namespace dravolin::x11 {

// The keycodes or buttons that one XInput device holds down, as the server keeps them: what was
// pressed through it and not released, whichever client pressed it. Empty when the device
// cannot be opened.
std::vector<unsigned> held_by(Display* display, XID device_id);

}  // namespace dravolin::x11
