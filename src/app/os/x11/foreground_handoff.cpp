#include "app/os/foreground_handoff.hpp"

namespace dravolin {

// The window manager decides what comes to the front; a raise request needs no right passed on.
void let_other_process_take_foreground() {}

}  // namespace dravolin
