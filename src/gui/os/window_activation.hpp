#pragma once

namespace dravolin::gui {

// Lets the window take the front when the user asks for it from another process (a second
// start, the command line). Windows lets a program in the background only flash its task bar
// button; elsewhere the window manager decides, and nothing is needed. Call once the
// application object exists.
void let_window_take_front_on_request();

}  // namespace dravolin::gui
