#pragma once

namespace dravolin {

enum class SpammerState { STOPPED, RUNNING, PAUSED };

// Why a run is PAUSED.
enum class PauseReason {
    REQUESTED,            // pause()
    NO_TARGET_IN_FRONT,   // the pause flag is on and no target window is in front
    OWN_WINDOW_IN_FRONT,  // a window of this program is in front: it must not get the input
    OWN_MENU_OPEN,        // a menu or list of this program is open and would take the input
    ELEVATED_IN_FRONT,    // the window in front runs as administrator: the input would be lost
};

// "STOPPED", "RUNNING" or "PAUSED".
const char* state_name(SpammerState state);

}  // namespace dravolin
