// The restless user's pace, run limits, key marks and chords: the SPEED section and the key
// tags' editor, worked through the window as a person does (clicks, then the keyboard).

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "restless_user.hpp"

namespace dravolin::soak {

namespace {

using std::chrono::milliseconds;

// Mean delays each at least twice the next smaller one, so that the pace the recorder sees
// after a change tells which way it went; all short of the quiet span the soak waits for.
const std::vector<double> SPEED_DELAYS = {20, 50, 120};
const std::vector<std::string> INTERVAL_TEXTS = {"2", "1.5", "3"};
// Chords and wheel names typed, harmless in the xterm's `cat` (no Ctrl+C, D, Z, S or Q), on
// letters the soak never lists alone: a chord's key pressed while that key is held would end the
// hold.
const std::vector<std::string> TYPED_CHORDS = {"ctrl+b",     "ctrl+n",     "shift+b",
                                               "shift+y",    "wheel_up",   "wheel_down",
                                               "wheel_left", "wheel_right"};
const std::string CHORD_LETTERS = "bnjk";
// From the mean delay's field: the Tabs to the run limit's mode and to its amount.
constexpr int TABS_TO_LIMIT_MODE = 3;
constexpr int TABS_TO_LIMIT_AMOUNT = 4;
constexpr int PACE_SPAN_MS = 1500;
constexpr auto HELD_PATIENCE = milliseconds(2500);
// The stuck-key bound and the window manager's switch.
constexpr auto HELD_BACK_PATIENCE = milliseconds(1000);
// Longer than any press of a pass at the soak's paces: a key down this long is held.
constexpr auto HELD_SURE = milliseconds(300);
constexpr auto LIMIT_PATIENCE = std::chrono::seconds(20);
constexpr auto STOP_PATIENCE = milliseconds(4000);
constexpr unsigned long REACTION_MS = 30;

void sleep_ms(int ms) {
    std::this_thread::sleep_for(milliseconds(ms));
}

}  // namespace

// ---- the keys' marks -------------------------------------------------------------------------

std::optional<double> RestlessUser::_interval_of(const std::string& name) const {
    for (const auto& [key, seconds] : _parts.model.shown().intervals) {
        if (key == name) return seconds;
    }
    return std::nullopt;
}

bool RestlessUser::_is_held(const std::string& name) const {
    const auto& held = _parts.model.shown().held_keys;
    return std::find(held.begin(), held.end(), name) != held.end();
}

void RestlessUser::_set_marks(const std::string& name, std::optional<double> interval, bool held) {
    ProfileData& shown = _parts.model.shown();
    std::map<std::string, double> intervals(shown.intervals.begin(), shown.intervals.end());
    std::set<std::string> helds(shown.held_keys.begin(), shown.held_keys.end());
    intervals.erase(name);
    helds.erase(name);
    if (interval) intervals[name] = *interval;
    if (held) helds.insert(name);
    shown.intervals.clear();
    shown.held_keys.clear();
    for (const std::string& key : shown.keys) {
        if (const auto found = intervals.find(key); found != intervals.end()) {
            shown.intervals.emplace_back(key, found->second);
            intervals.erase(found);
        }
        if (helds.erase(key) != 0) shown.held_keys.push_back(key);
    }
}

bool RestlessUser::_tags_fit(const ProfileData& profile) const {
    std::vector<std::pair<std::string, std::string>> tags;
    for (const std::string& key : profile.keys) {
        std::string marks;
        for (const auto& [name, seconds] : profile.intervals) {
            if (name == key) marks += " · every " + std::to_string(seconds).substr(0, 3) + " s";
        }
        for (const std::string& name : profile.held_keys) {
            if (name == key) marks += " · held";
        }
        tags.emplace_back(key, marks);
    }
    return ProgramLayout::tags_fit_one_row(tags);
}

bool RestlessUser::_fits_with(const std::string& name, std::optional<double> interval,
                              bool held) const {
    ProfileData after = _parts.model.shown();
    if (std::find(after.keys.begin(), after.keys.end(), name) == after.keys.end())
        after.keys.push_back(name);
    std::erase_if(after.intervals, [&](const auto& mark) { return mark.first == name; });
    std::erase(after.held_keys, name);
    if (interval) after.intervals.emplace_back(name, *interval);
    if (held) after.held_keys.push_back(name);
    return _tags_fit(after);
}

std::vector<std::size_t> RestlessUser::_letter_keys(bool held_only) const {
    std::vector<std::size_t> found;
    const auto& keys = _parts.model.shown().keys;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].size() == 1 && (!held_only || _is_held(keys[i]))) found.push_back(i);
    }
    return found;
}

void RestlessUser::_sync_held() {
    std::set<unsigned> keycodes;
    for (const std::string& name : _parts.model.shown().held_keys) {
        if (const unsigned code = _parts.hands.keycode_of(name)) keycodes.insert(code);
    }
    _parts.watch.read();
    _parts.watch.set_held(std::move(keycodes));
}

// Every held key must be up within a second of now: a stop, or a window in front that is none
// of the targets.
void RestlessUser::_held_must_go_up() {
    _parts.watch.read();
    _parts.watch.release_due(_parts.desktop.server_time());
}

// Down: held longer than any press of a pass; up: not down at all.
bool RestlessUser::_wait_for_held(unsigned keycode, bool down, milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience + HELD_SURE;
    while (true) {
        _parts.watch.read();
        const long held_ms =
            _parts.watch.tally().held_down_ms(keycode, _parts.desktop.server_time());
        if (down ? held_ms >= HELD_SURE.count() : held_ms == 0) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        sleep_ms(20);
    }
}

// An editor still open would take the next click on the window only to close: Escape closes it
// and leaves the key as it was (the model then differs, which the next Save shows). With the
// editor closed, Escape goes to the window, where nothing waits for it.
void RestlessUser::_close_stray_editor() {
    _pause_ms(100, 150);
    if (!_parts.desktop.new_popup(_popups_before_editor)) return;
    _parts.log.fault("the key's editor stays open after its last key");
    _parts.hands.tap(XK_Escape);
}

bool RestlessUser::_open_tag_editor(std::size_t index) {
    const auto names = _layout.tag_names();
    if (names.size() != _parts.model.shown().keys.size()) {
        _parts.log.fault(std::to_string(names.size()) + " key tags shown, " +
                         std::to_string(_parts.model.shown().keys.size()) + " keys expected");
        return false;
    }
    // After a prompt the window takes a moment before a click opens a popup of it.
    _pause_ms(150, 300);
    _popups_before_editor = _parts.desktop.popups();
    _click(names[index]);
    _pause_ms(150, 300);
    return true;
}

// An interval typed into a key's editor, or the one it has taken away by emptying the field;
// Return applies. A key given one is then pressed only every so often.
bool RestlessUser::_edit_interval() {
    const auto letters = _letter_keys(false);
    if (letters.empty()) return false;
    const std::size_t index = letters[static_cast<std::size_t>(_draw(int(letters.size())))];
    const std::string text =
        INTERVAL_TEXTS[static_cast<std::size_t>(_draw(int(INTERVAL_TEXTS.size())))];
    const std::string name = _parts.model.shown().keys[index];
    const bool clear = _interval_of(name).has_value();
    if (!clear && !_fits_with(name, std::stod(text), _is_held(name))) return false;
    _stop_spamming();
    _to_program();
    if (!_open_tag_editor(index)) {
        _to_target();
        return true;
    }
    // The field's text is selected as the editor opens: typing replaces it.
    if (clear) {
        _parts.hands.tap(XK_BackSpace);
    } else {
        _parts.hands.type(text);
    }
    _parts.hands.tap(XK_Return);
    _close_stray_editor();
    const std::optional<double> seconds = clear ? std::nullopt : std::optional(std::stod(text));
    _set_marks(name, seconds, _is_held(name));
    ++_interval_changes;
    _parts.log.note(clear ? "interval of " + name + " cleared"
                          : "interval of " + name + " set to " + text + " s");
    _to_target();
    if (seconds) _check_interval(name, *seconds);
    return true;
}

// A loose check: over a few seconds of spamming the key is pressed no more often than its
// interval lets it.
void RestlessUser::_check_interval(const std::string& name, double seconds) {
    if (_may_press() != true || _is_held(name)) return;
    const int span_ms = _between(2500, 4000);
    if (!_spamming_by_key()) return;
    if (!_expect_presses("spamming after an interval was set")) {
        _toggled_on = false;
        return;
    }
    const unsigned long from = _parts.desktop.server_time();
    sleep_ms(span_ms);
    const unsigned long to = _parts.desktop.server_time();
    _parts.watch.read();
    const long pressed = _parts.watch.presses_of(_parts.hands.keycode_of(name), from, to);
    const long allowed = static_cast<long>(double(to - from) / (seconds * 1000.0)) + 1;
    _parts.log.note(name + " pressed " + std::to_string(pressed) + " times in " +
                    std::to_string(to - from) + " ms, every " + std::to_string(seconds) + " s");
    if (pressed > allowed)
        _parts.log.fault(name + " pressed " + std::to_string(pressed) + " times in " +
                         std::to_string(to - from) + " ms with an interval of " +
                         std::to_string(seconds) + " s");
}

// "Held for the whole run" switched in a key's editor, from the keyboard. A key marked held goes
// down when a run starts.
bool RestlessUser::_mark_held() {
    const auto letters = _letter_keys(false);
    if (letters.empty()) return false;
    const std::size_t index = letters[static_cast<std::size_t>(_draw(int(letters.size())))];
    const std::string name = _parts.model.shown().keys[index];
    const bool held = !_is_held(name);
    if (held && !_fits_with(name, _interval_of(name), true)) return false;
    _stop_spamming();
    _to_program();
    if (!_open_tag_editor(index)) {
        _to_target();
        return true;
    }
    // Tab to the check box, Space; then Tab twice to Set and Space: on X11 the check box takes
    // Return itself, as a press of it, and the editor never sees it.
    _parts.hands.tap(XK_Tab);
    _parts.hands.tap(XK_space);
    _tabs(2, false);
    _parts.hands.tap(XK_space);
    _close_stray_editor();
    _set_marks(name, _interval_of(name), held);
    _sync_held();
    ++_held_marks;
    _parts.log.note(name + (held ? " marked held" : " no longer held"));
    _to_target();
    if (!held || _may_press() != true || !_spamming_by_key()) return true;
    if (!_wait_for_held(_parts.hands.keycode_of(name), true, HELD_PATIENCE))
        _parts.log.fault("the held key " + name + " did not go down 2.5 s after the run started");
    return true;
}

// While a held key is down, a window that is no target comes to the front: the key must go up
// within a second, and down again once the xterm is back.
bool RestlessUser::_held_switch() {
    const auto held = _letter_keys(true);
    if (held.empty() || _may_press() != true) return false;
    const std::string name =
        _parts.model.shown().keys[held[static_cast<std::size_t>(_draw(int(held.size())))]];
    const bool to_program = !_only_the_xterm_targeted() || _draw(2) == 0;
    const int away_ms = _between(1200, 2000);
    const unsigned keycode = _parts.hands.keycode_of(name);
    if (!_spamming_by_key()) return false;
    if (!_wait_for_held(keycode, true, HELD_PATIENCE)) {
        _parts.log.fault("the held key " + name + " is not down 2.5 s into the run");
        return true;
    }
    const Window other = to_program ? _parts.program.window() : _parts.desktop.other();
    if (!_parts.desktop.activate(other)) _parts.log.note("the other window did not come up");
    const unsigned long switched = _parts.desktop.activated_at();
    _parts.watch.release_due(switched);
    _parts.log.note(
        std::string(to_program ? "the program's window" : "a window that is no target") +
        " in front at server time " + std::to_string(switched) + ", " + name + " held");
    sleep_ms(away_ms);
    _parts.watch.read();
    if (_parts.watch.tally().held_down(keycode))
        _parts.log.fault("the held key " + name + " still down " + std::to_string(away_ms) +
                         " ms after a window that is no target came to the front");
    _to_target();
    const unsigned long back = _parts.desktop.activated_at();
    _forbid_presses(switched + REACTION_MS, back, true, "with a held key and no target in front");
    if (!_wait_for_held(keycode, true, HELD_BACK_PATIENCE))
        _parts.log.fault("the held key " + name + " did not go down again with the xterm back");
    ++_held_switches;
    return true;
}

// ---- chords and the wheel ------------------------------------------------------------------

// A chord or a wheel name typed into the key entry, or captured: the modifier held over a
// letter, or the wheel turned (over the xterm: the window keeps the keyboard, and the wheel
// scrolls nothing of it).
bool RestlessUser::_add_chord(bool capture) {
    auto& keys = _parts.model.shown().keys;
    if (keys.size() >= ProgramLayout::KEYS_ON_ONE_ROW) return false;
    std::string text;
    KeySym modifier = NoSymbol;
    unsigned wheel = 0;
    std::string letter;
    if (!capture) {
        text = TYPED_CHORDS[static_cast<std::size_t>(_draw(int(TYPED_CHORDS.size())))];
    } else if (const int kind = _draw(3); kind == 2) {
        wheel = _draw(2) == 0 ? 4 : 5;
        text = wheel == 4 ? "wheel_up" : "wheel_down";
    } else {
        letter = std::string(1, CHORD_LETTERS[static_cast<std::size_t>(_draw(4))]);
        modifier = kind == 0 ? XK_Control_L : XK_Shift_L;
        text = (kind == 0 ? "ctrl+" : "shift+") + letter;
    }
    if (std::find(keys.begin(), keys.end(), text) != keys.end()) return false;
    if (!_fits_with(text, std::nullopt, false)) return false;
    _stop_spamming();
    _to_program();
    if (!capture) {
        _click(_layout.key_entry());
        _clear_entry();
        _parts.hands.type(text);
        _parts.hands.tap(XK_Return);
    } else {
        _click(_layout.capture_button());
        _pause_ms(150, 400);
        if (wheel != 0) {
            const auto [x, y] = _parts.desktop.target_spot();
            _parts.hands.move_to(x, y);
            _parts.hands.button(wheel, true);
            _parts.hands.button(wheel, false);
        } else {
            _parts.hands.key(modifier, true);
            _pause_ms(30, 120);
            _parts.hands.tap(XStringToKeysym(letter.c_str()));
            _pause_ms(10, 60);
            _parts.hands.key(modifier, false);
        }
        _pause_ms(100, 200);
    }
    const std::string what = (capture ? "captured " : "typed ") + text;
    // A tag more, or the step took nothing: the model does not list it then.
    if (_layout.tag_remove_buttons().size() != keys.size() + 1) {
        _parts.log.fault(what + ", but the key list shows " +
                         std::to_string(_layout.tag_remove_buttons().size()) + " tags, not " +
                         std::to_string(keys.size() + 1));
        _to_target();
        return true;
    }
    keys.push_back(text);
    ++(text.rfind("wheel_", 0) == 0 ? _wheel_added : _chords_added);
    _parts.log.note(what);
    _to_target();
    return true;
}

// ---- the SPEED section -------------------------------------------------------------------

void RestlessUser::_tabs(int count, bool back) {
    if (back) _parts.hands.key(XK_Shift_L, true);
    for (int i = 0; i < count; ++i) _parts.hands.tap(XK_Tab);
    if (back) _parts.hands.key(XK_Shift_L, false);
}

// With the program's window in front: a click on the fold button unfolds the section, one on
// the mean delay's field gives it the keyboard. Where the field would fall below the column's
// view (a second row of tags), nothing is done.
bool RestlessUser::_focus_speed_delay() {
    const auto fold = _layout.speed_fold();
    const auto delay = _layout.speed_delay();
    if (!fold || !delay) {
        _parts.log.note("the SPEED section's fields would not be in view");
        return false;
    }
    _click(*fold);
    _click(*delay);
    return true;
}

// The fold button takes the focus from the keyboard only; Space folds.
void RestlessUser::_fold_speed(int tabs) {
    _tabs(tabs + 1, true);
    _parts.hands.tap(XK_space);
    _pause_ms(80, 150);
}

// While spamming, the mean delay typed anew; the run goes on at the new pace once the xterm is
// back in front.
bool RestlessUser::_change_speed() {
    if (!_presses_something() || _may_press() != true) return false;
    const double old_delay = _parts.model.shown().timing.delay_ms;
    const double delay = SPEED_DELAYS[static_cast<std::size_t>(_draw(int(SPEED_DELAYS.size())))];
    if (delay == old_delay) return false;
    if (!_spamming_by_key()) return false;
    if (!_expect_presses("spamming with the xterm in front")) {
        _toggled_on = false;
        return true;
    }
    const unsigned long from = _parts.desktop.server_time();
    sleep_ms(PACE_SPAN_MS);
    _parts.watch.read();
    const auto before = _parts.watch.median_gap_ms(from, _parts.desktop.server_time());
    _to_program();
    if (!_focus_speed_delay()) {
        _to_target();
        return true;
    }
    _parts.hands.key(XK_Control_L, true);
    _parts.hands.tap(XK_a);
    _parts.hands.key(XK_Control_L, false);
    _parts.hands.type(std::to_string(static_cast<int>(delay)));
    _parts.hands.tap(XK_Return);
    _fold_speed(0);
    _parts.model.shown().timing.delay_ms = delay;
    ++_speed_changes;
    _to_target();
    _check_pace(before, old_delay, delay);
    return true;
}

// Loose: the median gap between presses moves the way the delay did. The figures go to the log.
void RestlessUser::_check_pace(std::optional<long> before, double old_delay, double new_delay) {
    if (!_expect_presses("the mean delay changed")) {
        _toggled_on = false;
        return;
    }
    const unsigned long from = _parts.desktop.server_time();
    sleep_ms(PACE_SPAN_MS);
    _parts.watch.read();
    const auto after = _parts.watch.median_gap_ms(from, _parts.desktop.server_time());
    const std::string what = "mean delay " + std::to_string(static_cast<int>(old_delay)) + " -> " +
                             std::to_string(static_cast<int>(new_delay)) + " ms: median gap " +
                             (before ? std::to_string(*before) : "-") + " -> " +
                             (after ? std::to_string(*after) : "-") + " ms";
    _parts.log.note(what);
    if (!before || !after) return;
    _pace_figures += (_pace_figures.empty() ? "" : ",") +
                     std::to_string(static_cast<int>(old_delay)) + ">" +
                     std::to_string(static_cast<int>(new_delay)) + ":" + std::to_string(*before) +
                     ">" + std::to_string(*after);
    if ((new_delay > old_delay) == (*after > *before)) return;
    ++_pace_misses;
    _parts.log.fault("the pace went the wrong way: " + what);
}

// A run limit of a few presses typed in (the mode picked by End, Presses), spamming started:
// the run stops by itself, says so on the console, reads Stopped and holds nothing. The limit
// is cleared again (Home, No limit).
bool RestlessUser::_run_limit() {
    if (!_presses_something() || _may_press() != true || !_slot("toggle").key_name) return false;
    const int presses = _between(5, 30);
    _stop_spamming();
    _to_program();
    if (!_focus_speed_delay()) {
        _to_target();
        return true;
    }
    _set_limit(presses);
    _to_target();
    const std::size_t console_from = _parts.program.console_text().size();
    const unsigned long started = _parts.desktop.server_time();
    _spamming_by_key();
    const bool reached = _wait_for_limit(presses, console_from);
    _toggled_on = false;
    _held_must_go_up();
    if (!_parts.watch.wait_until_quiet(STOP_PATIENCE))
        _parts.log.fault("still pressing or holding 4 s after the run limit was reached");
    _parts.watch.read();
    const unsigned long ended = _parts.desktop.server_time();
    _parts.log.note("limit of " + std::to_string(presses) + " presses: the recorder saw " +
                    std::to_string(_parts.watch.presses_between(started, ended, false) +
                                   _parts.watch.presses_between(started, ended, true)) +
                    " presses");
    if (reached) {
        ++_limits_reached;
        _command({"--status"}, "0", true);
    }
    _to_program();
    if (_focus_speed_delay()) _set_limit(std::nullopt);
    _to_target();
    return true;
}

// With the mean delay's field focused: the limit's mode, and its amount, then folded.
void RestlessUser::_set_limit(std::optional<int> presses) {
    _tabs(TABS_TO_LIMIT_MODE, false);
    _parts.hands.tap(presses ? XK_End : XK_Home);
    _pause_ms(50, 120);
    if (presses) {
        _tabs(1, false);
        _parts.hands.type(std::to_string(*presses));
        _parts.hands.tap(XK_Return);
    }
    _fold_speed(presses ? TABS_TO_LIMIT_AMOUNT : TABS_TO_LIMIT_MODE);
    _parts.model.shown().stop_after =
        presses ? std::optional(StopAfter{StopAfter::Unit::presses, double(*presses)})
                : std::nullopt;
    _parts.log.note(presses ? "run limit " + std::to_string(*presses) + " presses"
                            : "no run limit");
}

bool RestlessUser::_wait_for_limit(int presses, std::size_t console_from) {
    const std::string line = "[Spammer] Run limit reached: " + std::to_string(presses) + " presses";
    const auto deadline = std::chrono::steady_clock::now() + LIMIT_PATIENCE;
    while (std::chrono::steady_clock::now() < deadline) {
        if (_parts.program.console_text().find(line, console_from) != std::string::npos) {
            _parts.log.note("the run stopped by itself: " + line);
            return true;
        }
        sleep_ms(100);
    }
    _parts.log.fault("no \"" + line + "\" within 20 s of the start");
    _stop_anyway();
    return false;
}

}  // namespace dravolin::soak
