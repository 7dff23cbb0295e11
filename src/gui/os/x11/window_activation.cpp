/*
 * An empty body satisfies the shared declaration; X11 needs no setup here.
 */
#include "gui/os/window_activation.hpp"

namespace dravolin::gui {

void let_window_take_front_on_request() {}

}  // namespace dravolin::gui
