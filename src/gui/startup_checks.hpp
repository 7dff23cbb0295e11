#pragma once

#include <optional>
#include <string>

namespace dravolin::gui {

// Display names of the two facilities the program cannot run without.
inline constexpr const char* TOOLKIT_FACILITY = "Qt 6 Widgets with an X11 display (xcb)";
inline constexpr const char* LISTENERS_FACILITY = "X11 input extensions XInput2 and XTest";

// Whether the widget toolkit can open its display. Qt ends the process when its platform cannot
// connect, so this is asked before any Qt object exists. The probe's connection is kept open.
// Always true on Windows.
bool toolkit_available();

// Whether the global listeners and the portable injection can work here (XInput2 and XTest on
// the display); on Windows the hooks and SendInput are always there.
bool listeners_available();

// The command that installs the runtime packages of the required facilities.
std::string install_command();

// One "[WARNING] ..." line when the desktop session is Wayland: this program runs as an X11
// client, so its hotkeys and its input reach X11 applications only. Nothing elsewhere.
std::optional<std::string> wayland_warning();

// Makes Qt use its X11 platform, also when a Wayland display is present: the listeners and the
// injection work through X11. Nothing on Windows. Call before the application object is made.
void use_x11_platform();

}  // namespace dravolin::gui
