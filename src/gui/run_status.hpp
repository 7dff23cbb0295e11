#pragma once

#include <optional>
#include <string>

#include "core/engine/spammer.hpp"

namespace dravolin::gui {

// What a run shows beside "Running": a run that can press nothing says so, as a bare "Running"
// would hide it; one whose clicks wait says that; one that pauses for no window but this
// program's own (the pause flag on, no target given) says that every window gets the keys.
enum class RunningNote {
    none,
    nothing_to_press,
    nothing_pressable,
    clicks_held_back,
    every_window
};

// The run as every view shows it: the state shown with its reason, and the toggle hotkey's
// display name (nothing when unbound). The status line, the tray's tool tip and mark and the
// command line's answer all come from this one value.
struct RunStatus {
    SpammerState state = SpammerState::STOPPED;
    PauseReason pause_reason = PauseReason::NO_TARGET_IN_FRONT;  // for PAUSED
    RunningNote running_note = RunningNote::none;                // for RUNNING
    std::optional<std::string> toggle_key;

    bool operator==(const RunStatus&) const = default;
};

// The figures of a run going on, beside the status: the presses per second it reaches, and what
// is left of its limit (nothing without one). All zero and empty while stopped.
struct RunFigures {
    double presses_per_second = 0.0;
    std::optional<RunRemaining> remaining;

    bool operator==(const RunFigures&) const = default;
};

// "window unfocused", "this window is in front", ...
std::string pause_text(PauseReason reason);
// "nothing to press", ...; empty for none.
std::string running_note_text(RunningNote note);
// "Running", or "Running ({note})" when there is a note.
std::string running_text(const std::string& note);
// "Paused ({reason})".
std::string paused_text(const std::string& reason);
// "Stopped", "Running (nothing to press)", "Paused (window unfocused)".
std::string status_text(const RunStatus& status);
// "Status: Running": the line under the buttons and the command line's answer.
std::string status_line(const RunStatus& status);
// "14.8 presses/s · 27 presses left", "12:30 left"; empty when there is nothing to show (a
// run yet to press, or none going).
std::string run_detail_text(const RunFigures& figures);
// "DRAVOLIN SPAMMER: Running": the tray icon's tool tip, with the run's detail on a second line
// when there is one.
std::string tray_tool_tip(const RunStatus& status, const std::string& detail = {});

}  // namespace dravolin::gui
