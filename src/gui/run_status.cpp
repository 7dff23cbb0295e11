#include "gui/run_status.hpp"

namespace dravolin::gui {

// In front of its own window the program sends nothing: it says so, as "window unfocused" would
// puzzle a user who has just clicked Start.
std::string pause_text(PauseReason reason) {
    switch (reason) {
        case PauseReason::OWN_WINDOW_IN_FRONT:
            return "this window is in front";
        case PauseReason::OWN_MENU_OPEN:
            return "this program's menu is open";
        case PauseReason::ELEVATED_IN_FRONT:
            return "target runs as administrator";
        case PauseReason::REQUESTED:
        case PauseReason::NO_TARGET_IN_FRONT:
            break;
    }
    return "window unfocused";
}

// Each note fits beside the buttons at the window's smallest width.
std::string running_note_text(RunningNote note) {
    switch (note) {
        case RunningNote::nothing_to_press:
            return "nothing to press";
        case RunningNote::nothing_pressable:
            return "no listed key can be pressed";
        case RunningNote::clicks_held_back:
            return "clicks held back: pointer on this window";
        case RunningNote::every_window:
            return "every window: no target set";
        case RunningNote::none:
            break;
    }
    return "";
}

std::string running_text(const std::string& note) {
    return note.empty() ? "Running" : "Running (" + note + ")";
}

std::string paused_text(const std::string& reason) {
    return "Paused (" + reason + ")";
}

std::string status_text(const RunStatus& status) {
    switch (status.state) {
        case SpammerState::RUNNING:
            return running_text(running_note_text(status.running_note));
        case SpammerState::PAUSED:
            return paused_text(pause_text(status.pause_reason));
        case SpammerState::STOPPED:
            break;
    }
    return "Stopped";
}

std::string status_line(const RunStatus& status) {
    return "Status: " + status_text(status);
}

std::string tray_tool_tip(const RunStatus& status) {
    return "DRAVOLIN SPAMMER: " + status_text(status);
}

}  // namespace dravolin::gui
