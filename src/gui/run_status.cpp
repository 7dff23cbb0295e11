/*
 * Turns the state and figures of a run into the short texts shown to the user. The functions keep
 * no shared state, so they can be called in any order. The status line and the tray tip both build
 * on the same status text and so cannot disagree, while the rate and what is left are put together
 * separately. An empty string means "nothing to say" throughout: whoever receives one leaves out
 * its brackets, separator or second line.
 */
#include "gui/run_status.hpp"

#include <algorithm>
#include <cmath>

namespace dravolin::gui {

// In front of its own window the program sends nothing: it says so, as "window unfocused" would
// puzzle a user who has just clicked Start.
std::string pause_text(PauseReason reason) {
    // No default label, so a compiler can warn when a new reason has no case here.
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
    // Both a requested pause and a missing target end up with this wording.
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

// The pause reason is read only while paused and the note only while running, so a stale value in
// the other field never shows.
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

namespace {

std::string two_digits(long long value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

// "0:07", "12:30", "1:05:00": a second begun counts, so the run ends as the figure reaches 0:00.
std::string clock_text(double seconds) {
    // Negative time counts as zero; 6.2 seconds rounds up to 7 and reads "0:07".
    const auto whole = static_cast<long long>(std::ceil(std::max(seconds, 0.0)));
    const std::string minutes_and_seconds =
        two_digits(whole / 60 % 60) + ":" + two_digits(whole % 60);
    // 3900 seconds gives hour 1 and minute 65 % 60 = 5, hence "1:05:00".
    if (whole >= 3600) return std::to_string(whole / 3600) + ":" + minutes_and_seconds;
    return std::to_string(whole / 60) + ":" + two_digits(whole % 60);
}

std::string remaining_text(const RunRemaining& remaining) {
    // A press limit wins when both figures are set.
    if (remaining.presses) {
        const long long presses = *remaining.presses;
        return std::to_string(presses) + (presses == 1 ? " press left" : " presses left");
    }
    if (remaining.seconds) return clock_text(*remaining.seconds) + " left";
    return {};
}

// One decimal: "14.8 presses/s".
std::string rate_text(double presses_per_second) {
    // Rounding in whole tenths lets the carry reach the integer part: 9.96 becomes 100 tenths,
    // "10.0".
    const long long tenths = std::llround(presses_per_second * 10.0);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " presses/s";
}

}  // namespace

std::string run_detail_text(const RunFigures& figures) {
    std::string text;
    if (figures.presses_per_second > 0.0) text = rate_text(figures.presses_per_second);
    const std::string left = figures.remaining ? remaining_text(*figures.remaining) : "";
    // The dot goes in only between two parts, so a paused run with no rate shows just what is
    // left.
    if (!left.empty()) text += (text.empty() ? "" : " \u00b7 ") + left;
    return text;
}

std::string tray_tool_tip(const RunStatus& status, const std::string& detail) {
    const std::string tip = "DRAVOLIN SPAMMER: " + status_text(status);
    return detail.empty() ? tip : tip + "\n" + detail;
}

}  // namespace dravolin::gui
