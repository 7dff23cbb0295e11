#include "app/os/foreground_handoff.hpp"

#include <windows.h>

namespace dravolin {

void let_other_process_take_foreground() {
    // The running program's id is not known here; any process may then take the front once, and
    // only until the user's next input.
    AllowSetForegroundWindow(ASFW_ANY);
}

}  // namespace dravolin
