#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "core/engine/spammer_state.hpp"
#include "core/focus/window_focus.hpp"
#include "core/keys/key.hpp"

namespace dravolin {

// Where a run's input may go. A key goes to the window in front, so the window in front must be
// one that may receive it; a click lands under the pointer, whichever window is in front, so
// the pointer must not rest on this program's window. Asked before every press, from the
// worker, while the GUI thread may configure it.
class ForegroundGate {
  public:
    explicit ForegroundGate(WindowFocusManager& window_focus) : _window_focus(window_focus) {}

    // The target windows (partial titles) and whether only they may receive input.
    void configure(const std::string& target_windows, bool pause_on_unfocus);

    // Nothing when the window in front may receive the run's input, else why not.
    std::optional<PauseReason> blocks_input();
    // Whether pressing `action` would click this program's own window.
    bool holds_back(const Key& action);

  private:
    WindowFocusManager& _window_focus;
    std::atomic<bool> _pause_on_unfocus{true};
};

}  // namespace dravolin
