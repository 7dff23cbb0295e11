#include "core/engine/foreground_gate.hpp"

namespace dravolin {

void ForegroundGate::configure(const std::string& target_windows, bool pause_on_unfocus) {
    _pause_on_unfocus = pause_on_unfocus;
    _window_focus.set_target_windows(target_windows);
}

// Not the program's own window nor one of its open menus (its buttons and entries would be
// operated by the keys sent), not a window of a process above this one's integrity level (the
// system would drop the input silently) and, with the pause flag on, one of the targets. One
// reading of the window in front serves all three.
std::optional<PauseReason> ForegroundGate::blocks_input() {
    if (_window_focus.is_own_popup_open()) return PauseReason::OWN_MENU_OPEN;
    ForegroundReading front = _window_focus.read_foreground();
    if (front.is_own.value_or(false)) return PauseReason::OWN_WINDOW_IN_FRONT;
    if (front.is_elevated) return PauseReason::ELEVATED_IN_FRONT;
    if (_pause_on_unfocus && !_window_focus.is_target_title(front.title)) {
        return PauseReason::NO_TARGET_IN_FRONT;
    }
    return std::nullopt;
}

bool ForegroundGate::holds_back(const Key& action) {
    return action.is_click() && _window_focus.is_pointer_on_own_window();
}

}  // namespace dravolin
