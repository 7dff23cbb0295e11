#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dravolin::app {

// Why the program cannot run here, as the lines of the start-up error block: the first begins
// with "ERROR: " and names the cause (no display named, a display that does not open, an X
// server without XInput2 or XTest); empty when it can run. Asked before any Qt object exists, as
// Qt ends the process when its platform cannot connect. A missing library stops the program
// before this, in the system's loader, which names it. Always empty on Windows, where the hooks
// and SendInput are part of the system.
std::vector<std::string> startup_error();

// One "[WARNING] ..." line when the desktop session is Wayland: this program runs as an X11
// client, so its hotkeys and its input reach X11 applications only. Nothing elsewhere.
std::optional<std::string> wayland_warning();

// Makes Qt use its X11 platform, also when a Wayland display is present: the listeners and the
// injection work through X11. Nothing on Windows. Call before the application object is made.
void use_x11_platform();

}  // namespace dravolin::app
