#include "restless_user.hpp"

#include <X11/keysym.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <sstream>
#include <thread>

namespace dravolin::soak {

namespace {

using std::chrono::milliseconds;

const std::vector<std::string> HOLD_TYPES = {"hold", "focus_hold", "right_click_hold"};
const std::vector<std::string> SLOT_TYPES = {"toggle", "hold", "focus_hold", "right_click_hold"};
// Keys a slot may be given: F-keys and side buttons, which the program's spam never contains.
const std::vector<std::string> HOTKEY_POOL = {"F2", "F3", "F4",  "F5",  "F6",      "F7",
                                              "F8", "F9", "F10", "F11", "MOUSE_4", "MOUSE_5"};
const std::string LETTERS(FileManagerHand::KEY_LETTERS);
// What the user types as target windows, and whether it names the xterm ("soak target"): a
// title that contains one of the comma-separated pieces is a target; no text names every window.
struct TargetText {
    std::string text;
    bool names_the_xterm;
};
const std::vector<TargetText> TARGET_TEXTS = {
    {"", true}, {"soak target", true}, {"nomatch", false}, {"soak, other", true}};
// "alpha." and "..." share a file with "alpha" and "Default": the store's file name rule.
const std::vector<std::string> SAVE_AS_NAMES = {"alpha",   "beta",   "delta",
                                                "omega 2", "alpha.", "..."};

constexpr auto STOP_PATIENCE = milliseconds(4000);
// A hundred toggles each wait for the worker to end its action: the window works them off.
constexpr auto BURST_PATIENCE = milliseconds(30000);
constexpr auto RUN_PATIENCE = milliseconds(2500);
// Many passes of the engine: a run that presses with no target in front shows within it.
constexpr auto GATED_SPAN = milliseconds(800);
constexpr auto WINDOW_PATIENCE = milliseconds(3000);
// From the server's change of the window in front or of the pointer's place to the engine's
// last press that may still come from before it.
constexpr unsigned long REACTION_MS = 30;
// Longer than the engine's longest pause between two actions: a key pressed each pass shows.
constexpr int REST_MIN_MS = 1000;
// Past the engine's longest hold.
constexpr auto RELEASE_PATIENCE = milliseconds(500);
constexpr auto FILE_PATIENCE = milliseconds(3000);
constexpr auto CONSOLE_PATIENCE = milliseconds(1500);
// A new start of the program: its listeners, its window painted.
constexpr auto RESTART_PATIENCE = milliseconds(20000);
constexpr auto END_PATIENCE = milliseconds(10000);
// Before a status is asked while a menu is open: the engine's next pass has seen it.
constexpr int MENU_SETTLE_MS = 300;
const std::string CAPTURE_TAG = "[HotkeyCaptureManager] ";
const std::string MENU_OPEN_STATUS = "Status: Paused (this program's menu is open)\n";
// Wheel notches that take the right column from one end to the other, whatever the notice's
// length.
constexpr int SCROLL_NOTCHES = 20;

void sleep_ms(int ms) {
    std::this_thread::sleep_for(milliseconds(ms));
}

// "Unsaved changes" answered with Discard: "unsaved_changes_discard", a figure's name.
std::string answer_name(const std::string& title, KeySym key) {
    std::string name;
    for (char c : title) name += c == ' ' ? '_' : static_cast<char>(std::tolower(c));
    switch (key) {
        case XK_y:
            return name + "_yes";
        case XK_n:
            return name + "_no";
        case XK_s:
            return name + "_save";
        case XK_d:
            return name + "_discard";
        case XK_Escape:
            return name + "_cancel";
        default:
            return name + "_ok";
    }
}
}  // namespace

RestlessUser::RestlessUser(SoakParts parts, unsigned long long seed, std::set<std::string> left_out)
    : _parts(parts),
      _layout(parts.desktop, parts.program.window()),
      _random(seed),
      _left_out(std::move(left_out)),
      _hand(parts.model, parts.log, [this](int count) { return _draw(count); }) {
    const auto [x, y] = _parts.desktop.origin(_parts.program.window());
    const auto [target_x, target_y] = _parts.desktop.target_spot();
    _parts.log.note("the program's window inside from " + std::to_string(x) + "," +
                    std::to_string(y) + ", the mouse's rest on the xterm " +
                    std::to_string(target_x) + "," + std::to_string(target_y));
}

const std::vector<std::pair<std::string, int>>& RestlessUser::actions_table() {
    static const std::vector<std::pair<std::string, int>> TABLE = {
        {"toggle", 12},
        {"hold", 6},
        {"focus_hold", 6},
        {"right_click_hold", 6},
        {"overlapping_holds", 6},
        {"burst", 1},
        {"switch_window", 4},
        {"rest_on_window", 4},
        {"start", 4},
        {"stop", 4},
        {"add_key", 3},
        {"remove_key", 3},
        {"capture_key", 2},
        {"capture_hotkey", 2},
        {"abandon_capture", 1},
        {"slot_enabled", 2},
        {"quick_action", 3},
        {"pause_flag", 2},
        {"target_windows", 2},
        {"select", 3},
        {"save", 3},
        {"save_as", 2},
        {"delete", 1},
        {"copy_file", 2},
        {"edit_file", 2},
        {"edit_in_place", 1},
        {"break_file", 2},
        {"cut_file", 1},
        {"delete_file", 1},
        {"drop_non_profile", 1},
        {"change_mode", 2},
        {"link_file", 1},
        {"left_to_slot", 1},
        {"close_box", 1},
        {"command_burst", 1},
        {"command_toggle", 3},
        {"command_status", 2},
        {"command_profile", 2},
        {"tray_start_stop", 3},
        {"menu_open", 3},
        {"speed", 2},
        {"key_interval", 2},
        {"held_mark", 2},
        {"held_switch", 2},
        {"run_limit", 1},
        {"add_chord", 2},
        {"capture_chord", 1},
    };
    return TABLE;
}

bool RestlessUser::_run(const std::string& name) {
    if (name == "toggle") return _toggle();
    if (name == "hold" || name == "focus_hold" || name == "right_click_hold") return _hold(name);
    if (name == "overlapping_holds") return _overlapping_holds();
    if (name == "burst") return _burst();
    if (name == "switch_window") return _switch_window();
    if (name == "rest_on_window") return _rest_on_window();
    if (name == "start") return _start_button();
    if (name == "stop") return _stop_button();
    if (name == "add_key") return _add_typed_key();
    if (name == "remove_key") return _remove_key();
    if (name == "capture_key") return _capture_key();
    if (name == "capture_hotkey") return _capture_hotkey();
    if (name == "abandon_capture") return _abandon_hotkey_capture();
    if (name == "slot_enabled") return _switch_slot_enabled();
    if (name == "quick_action") return _switch_quick_action();
    if (name == "pause_flag") return _switch_pause();
    if (name == "target_windows") return _type_target_windows();
    if (name == "select") return _select_profile();
    if (name == "save") return _save();
    if (name == "save_as") return _save_as();
    if (name == "delete") return _delete();
    if (name == "copy_file") return _hand.copy_file();
    if (name == "edit_file" || name == "edit_in_place") return _hand.edit_file(name != "edit_file");
    if (name == "break_file") return _hand.break_file();
    if (name == "cut_file") return _hand.cut_file();
    if (name == "delete_file") return _hand.delete_file();
    if (name == "command_toggle") return _command_toggle();
    if (name == "command_status") return _command_status();
    if (name == "command_profile") return _command_profile();
    if (name == "tray_start_stop") return _tray_start_stop();
    if (name == "menu_open") return _menu_open();
    if (name == "change_mode") return _hand.change_mode();
    if (name == "link_file") return _hand.link_profile();
    if (name == "left_to_slot") return _left_to_slot();
    if (name == "close_box") return _close_box();
    if (name == "command_burst") return _command_burst();
    if (name == "speed") return _change_speed();
    if (name == "key_interval") return _edit_interval();
    if (name == "held_mark") return _mark_held();
    if (name == "held_switch") return _held_switch();
    if (name == "run_limit") return _run_limit();
    if (name == "add_chord" || name == "capture_chord") return _add_chord(name != "add_chord");
    return _hand.drop_non_profile();
}

// Draws from the generator alone, so a seed gives the same draws on every machine.
int RestlessUser::_draw(int count) {
    return static_cast<int>(_random() % static_cast<unsigned long long>(count));
}

int RestlessUser::_between(int low, int high) {
    return low + _draw(high - low + 1);
}

void RestlessUser::_pause_ms(int low, int high) {
    sleep_ms(_between(low, high));
}

void RestlessUser::act() {
    int total = 0;
    for (const auto& [name, weight] : actions_table()) total += _left_out.count(name) ? 0 : weight;
    while (true) {
        int ticket = _draw(total);
        for (const auto& [name, weight] : actions_table()) {
            if (_left_out.count(name)) continue;
            ticket -= weight;
            if (ticket >= 0) continue;
            _parts.log.action(_actions + 1, name);
            if (!_run(name)) {
                _parts.log.note("not possible now");
                break;
            }
            ++_actions;
            _sync_held();
            _parts.watch.read();
            _check_profiles(name);
            return;
        }
    }
}

// ---- hotkeys ------------------------------------------------------------------------------

const HotkeyConfig& RestlessUser::_slot(const std::string& type) const {
    const HotkeysConfig& hotkeys = _parts.model.shown().hotkeys;
    if (type == "hold") return hotkeys.hold;
    if (type == "focus_hold") return hotkeys.focus_hold;
    if (type == "right_click_hold") return hotkeys.right_click_hold;
    return hotkeys.toggle;
}

HotkeyConfig& RestlessUser::_slot(const std::string& type) {
    return const_cast<HotkeyConfig&>(std::as_const(*this)._slot(type));
}

void RestlessUser::_hotkey(const std::string& name, bool press) {
    if (name == "MOUSE_4") return _parts.hands.button(8, press);
    if (name == "MOUSE_5") return _parts.hands.button(9, press);
    _parts.hands.key(XStringToKeysym(name.c_str()), press);
}

void RestlessUser::_tap_hotkey(const std::string& name) {
    _hotkey(name, true);
    sleep_ms(40);
    _hotkey(name, false);
}

bool RestlessUser::_toggle() {
    const auto& key = _slot("toggle").key_name;
    if (!key) return false;
    const int press_ms = _between(30, 90);
    const int spam_ms = _between(200, 2500);
    _hotkey(*key, true);
    sleep_ms(press_ms);
    _hotkey(*key, false);
    _toggled_on = !_toggled_on;
    _parts.log.note(std::string("toggle ") + (_toggled_on ? "on" : "off"));
    if (_toggled_on) {
        _expect_running("the toggle key");
        sleep_ms(spam_ms);
    } else {
        _expect_quiet("the toggle key turned spamming off");
    }
    return true;
}

std::vector<std::string> RestlessUser::_usable_holds() const {
    std::vector<std::string> holds;
    for (const auto& type : HOLD_TYPES) {
        if (_slot(type).key_name) holds.push_back(type);
    }
    return holds;
}

bool RestlessUser::_hold(const std::string& type) {
    const HotkeyConfig& slot = _slot(type);
    if (!slot.key_name) return false;
    _hotkey(*slot.key_name, true);
    const bool starts = slot.enabled && !_toggled_on;
    // What a focus hold presses is its own key; a side button is not among the engine's. A side
    // button held goes through the core XTest pointer, the device the program presses it with:
    // its presses of that button are neither told apart from the user's nor sent while it is
    // down.
    const bool side_button = slot.key_name->rfind("MOUSE_", 0) == 0;
    const bool presses =
        type == "focus_hold" ? !side_button : type == "right_click_hold" || _presses_something();
    if (starts && presses) _expect_presses(type + " on " + *slot.key_name + " held");
    _pause_ms(100, 1500);
    _hotkey(*slot.key_name, false);
    if (_toggled_on) {
        _expect_running("the release of " + type);
    } else {
        _expect_quiet("the release of " + type + " on " + *slot.key_name);
    }
    return true;
}

bool RestlessUser::_overlapping_holds() {
    std::vector<std::string> holds = _usable_holds();
    if (holds.size() < 2) return false;
    std::shuffle(holds.begin(), holds.end(), _random);
    holds.resize(static_cast<std::size_t>(_between(2, static_cast<int>(holds.size()))));
    std::string order;
    for (const auto& type : holds) {
        _hotkey(*_slot(type).key_name, true);
        order += " " + type + "(" + *_slot(type).key_name + ") down";
        _pause_ms(20, 400);
    }
    std::shuffle(holds.begin(), holds.end(), _random);
    for (const auto& type : holds) {
        _hotkey(*_slot(type).key_name, false);
        order += ", " + type + " up";
        _pause_ms(20, 400);
    }
    _parts.log.note(order);
    if (_toggled_on) {
        _expect_running("overlapping holds:" + order);
    } else {
        _expect_quiet("overlapping holds:" + order);
    }
    return true;
}

// A hundred presses of one hotkey within a second.
bool RestlessUser::_burst() {
    std::vector<std::string> slots = {"toggle"};
    for (const auto& type : _usable_holds()) slots.push_back(type);
    const std::string type = slots[static_cast<std::size_t>(_draw(int(slots.size())))];
    const auto& key = _slot(type).key_name;
    if (!key) return false;
    _parts.log.note("burst of " + type + " on " + *key);
    for (int i = 0; i < 100; ++i) {
        _hotkey(*key, true);
        sleep_ms(4);
        _hotkey(*key, false);
        sleep_ms(5);
    }
    // An even number of toggles leaves the state as it was.
    if (!_toggled_on && !_parts.watch.wait_until_quiet(BURST_PATIENCE)) {
        _parts.log.fault("still pressing 30 s after a burst of 100 " + type);
        _stop_anyway();
    }
    return true;
}

// Spamming on by the toggle key, as before a game; false when there is no toggle key.
bool RestlessUser::_spamming_by_key() {
    if (_toggled_on) return true;
    const auto& key = _slot("toggle").key_name;
    if (!key) return false;
    _tap_hotkey(*key);
    _toggled_on = true;
    _parts.log.note("toggle on");
    return true;
}

// Mid-pass, with the pause flag on and targets that name the xterm, a window that is none of
// them comes to the front (the other terminal or the program's own): the engine must press
// nothing once the manager has switched, and go on when the xterm is back.
bool RestlessUser::_switch_window() {
    if (!_only_the_xterm_targeted() || !_presses_something()) return false;
    const bool to_program = _draw(2) == 0;
    const int into_pass_ms = _between(0, 300);
    const int away_ms = _between(400, 1500);
    if (!_spamming_by_key()) return false;
    if (!_expect_presses("spamming with the xterm in front")) {
        _toggled_on = false;
        return true;
    }
    sleep_ms(into_pass_ms);
    const Window other = to_program ? _parts.program.window() : _parts.desktop.other();
    const std::string name =
        to_program ? "the program's window" : std::string("\"") + SoakDesktop::OTHER_TITLE + "\"";
    if (!_parts.desktop.activate(other)) _parts.log.note(name + " did not come to the front");
    const unsigned long switched = _parts.desktop.activated_at();
    _parts.log.note(name + " in front at server time " + std::to_string(switched));
    _parts.watch.release_due(switched);
    sleep_ms(away_ms);
    _to_target();
    const unsigned long back = _parts.desktop.activated_at();
    _forbid_presses(switched + REACTION_MS, back, true, "with " + name + " in front");
    ++_window_switches;
    _expect_running("the xterm back in front");
    return true;
}

// With a click among the actions and the xterm in front, the mouse rests on the program's
// window, on a blank spot or on one of its click check boxes: the program must send no button
// press there, and the keys go on.
bool RestlessUser::_rest_on_window() {
    const ProfileData& shown = _parts.model.shown();
    if (!shown.left_click_enabled && !shown.right_click_enabled) return false;
    if (_may_press() != true) return false;
    const int spot = _draw(3);
    const int rest_ms = _between(REST_MIN_MS, 2 * REST_MIN_MS);
    if (!_spamming_by_key()) return false;
    if (!_expect_presses("spamming with the xterm in front")) {
        _toggled_on = false;
        return true;
    }
    const Point point = spot == 0 ? _layout.blank() : _layout.quick_action(spot);
    _parts.hands.move_to(point.x, point.y);
    const unsigned long rested = _parts.desktop.server_time();
    const std::string where = std::string(spot == 0 ? "a blank spot" : "a click check box") +
                              " of the program's window (" + std::to_string(point.x) + "," +
                              std::to_string(point.y) + ")";
    if (!_parts.desktop.pointer_on(_parts.program.window())) {
        _parts.log.note("another window covers " + where);
        _to_target();
        return true;
    }
    _parts.log.note("the mouse on " + where + " at server time " + std::to_string(rested));
    sleep_ms(rest_ms);
    const auto [x, y] = _parts.desktop.target_spot();
    _parts.hands.move_to(x, y);
    const unsigned long left = _parts.desktop.server_time();
    _forbid_presses(rested + REACTION_MS, left, false, "with the mouse on " + where);
    ++_rests_on_window;
    const bool keys = !shown.keys.empty() || shown.spacebar_enabled;
    if (keys && _parts.watch.presses_between(rested, left, false) == 0)
        _parts.log.fault("no key pressed in " + std::to_string(rest_ms) + " ms with the mouse on " +
                         where);
    // A click that landed there brought the window to the front.
    _to_target();
    return true;
}

// ---- the command line ---------------------------------------------------------------------

// As the toggle key, from a shortcut of the desktop: the xterm stays in front.
bool RestlessUser::_command_toggle() {
    const int spam_ms = _between(200, 2500);
    _toggled_on = !_toggled_on;
    _command({"--toggle"}, "0", !_toggled_on);
    if (_toggled_on) {
        _expect_running("--toggle");
        sleep_ms(spam_ms);
    } else {
        _expect_quiet("--toggle turned spamming off");
    }
    return true;
}

bool RestlessUser::_command_status() {
    _command({"--status"}, "0", !_toggled_on);
    return true;
}

// A profile by its label, spamming off first as for a pick in the window; one that does not
// load is refused with its reason, and the window stays as it was.
bool RestlessUser::_command_profile() {
    const auto labels = _parts.model.labels();
    if (labels.empty()) return false;
    const std::string label = labels[static_cast<std::size_t>(_draw(int(labels.size())))];
    _stop_spamming();
    if (_parts.model.modified()) {
        // The answer says the window asks first; the window shows the profile once answered.
        _command({"--profile", label}, "1", std::nullopt);
        const std::string after = "dravolin-spammer --profile " + label;
        // The question comes up by itself; the hand goes to it, not to the window.
        if (_settle_unsaved(after) && !_parts.model.select(label))
            _expect_prompt("Profile not shown", XK_Return, after);
        _to_target();
        return true;
    }
    const bool loads = _parts.model.select(label);
    _command({"--profile", label}, loads ? "0" : "1", loads ? std::optional(true) : std::nullopt);
    return true;
}

// A few command lines at once, as a launcher's shortcut pressed in quick succession: each is
// answered (a client retries while the program is busy) with a status line; an even number of
// toggles among them leaves spamming as it was.
bool RestlessUser::_command_burst() {
    std::vector<std::vector<std::string>> requests(static_cast<std::size_t>(_between(2, 6)),
                                                   {"--status"});
    const int toggles = 2 * _draw(3);
    requests.insert(requests.end(), static_cast<std::size_t>(toggles), {"--toggle"});
    std::shuffle(requests.begin(), requests.end(), _random);
    const auto answers = _parts.program.command_lines(requests);
    long failed = 0;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const auto& answer = answers[i];
        bool as_expected = answer.status == "0" && answer.out.rfind("Status: ", 0) == 0;
        if (toggles == 0) as_expected &= (answer.out == "Status: Stopped\n") == !_toggled_on;
        if (as_expected) continue;
        ++failed;
        _parts.log.fault("dravolin-spammer " + requests[i].front() + ", one of " +
                         std::to_string(requests.size()) + " at once, ended with status " +
                         answer.status + " and printed \"" + answer.out + answer.err + "\"");
    }
    _parallel_requests += static_cast<long>(requests.size());
    _parallel_failures += failed;
    const std::string what = std::to_string(requests.size()) + " command lines at once, " +
                             std::to_string(toggles) + " of them --toggle";
    _parts.log.note(what);
    if (_toggled_on) {
        _expect_running(what);
    } else {
        _expect_quiet(what);
    }
    return true;
}

void RestlessUser::_command(const std::vector<std::string>& arguments, const std::string& status,
                            std::optional<bool> stopped) {
    std::string command = "dravolin-spammer";
    for (const auto& argument : arguments) command += " " + argument;
    const ProgramProcess::Answer answer = _parts.program.command_line(arguments);
    std::string printed = answer.out + answer.err;
    if (printed.ends_with('\n')) printed.pop_back();
    _parts.log.note(command + ": status " + answer.status + ", \"" + printed + "\"");
    bool as_expected = answer.status == status;
    if (stopped) {
        as_expected = as_expected && answer.out.rfind("Status: ", 0) == 0 &&
                      (answer.out == "Status: Stopped\n") == *stopped;
    }
    if (!as_expected)
        _parts.log.fault(command + " ended with status " + answer.status + " and printed \"" +
                         printed + "\"");
}

// ---- the tray icon --------------------------------------------------------------------------

std::optional<SoakDesktop::Area> RestlessUser::_wait_for_popup(const std::vector<Window>& before) {
    std::optional<SoakDesktop::Area> popup;
    const auto deadline = std::chrono::steady_clock::now() + WINDOW_PATIENCE;
    while (!(popup = _parts.desktop.new_popup(before)) &&
           std::chrono::steady_clock::now() < deadline)
        sleep_ms(20);
    return popup;
}

// A right click on the icon. Pressed while the program holds a button of the one pointer, it
// goes to the window that button's grab belongs to: a person clicks again.
std::optional<SoakDesktop::Area> RestlessUser::_open_tray_menu(const std::vector<Window>& before) {
    const auto [x, y] = _parts.desktop.tray_icon_spot();
    for (int attempt = 0; attempt < 2; ++attempt) {
        _parts.watch.wait_until_released(RELEASE_PATIENCE);
        _parts.hands.move_to(x - 3, y);
        _parts.hands.move_to(x, y);
        _parts.hands.button(3, true);
        _parts.hands.button(3, false);
        if (auto menu = _wait_for_popup(before)) return menu;
        _parts.log.note("the tray icon's menu did not open: a second right click");
    }
    return std::nullopt;
}

// Start or Stop from the icon's menu, its first entry, as the toggle key; the hand goes back to
// the game at once, as a player's does.
bool RestlessUser::_tray_start_stop() {
    const int spam_ms = _between(200, 2500);
    const auto menu = _open_tray_menu(_parts.desktop.popups());
    if (!menu) {
        _parts.log.fault("the tray icon's menu did not open");
        return true;
    }
    // The menu ignores a release that follows its opening too closely.
    _pause_ms(450, 700);
    _toggled_on = !_toggled_on;
    _parts.hands.click(menu->x + menu->width / 2, menu->y + 16);
    const auto [rest_x, rest_y] = _parts.desktop.target_spot();
    _parts.hands.move_to(rest_x, rest_y);
    _parts.log.note(std::string("tray menu: ") + (_toggled_on ? "Start" : "Stop"));
    if (_toggled_on) {
        _expect_running("the tray menu's Start");
        sleep_ms(spam_ms);
    } else {
        _expect_quiet("the tray menu's Stop turned spamming off");
    }
    return true;
}

// While spamming into the xterm a menu of the program opens and stays open for a moment: the
// tray icon's, which takes the keyboard while the window manager still names the xterm
// active, or the profiles' drop-down in the program's window. Nothing may be pressed while it
// is open; Escape closes it, and the xterm gets the keys again.
bool RestlessUser::_menu_open() {
    if (_may_press() != true || !_presses_something()) return false;
    const bool tray = _draw(2) == 0;
    const int open_ms = _between(400, 2000);
    if (!_spamming_by_key()) return false;
    if (!_expect_presses("spamming with the xterm in front")) {
        _toggled_on = false;
        return true;
    }
    const std::string what = tray ? "the tray icon's menu" : "the profiles' drop-down";
    std::vector<Window> before;
    unsigned long from = 0;
    std::optional<SoakDesktop::Area> menu;
    if (tray) {
        before = _parts.desktop.popups();
        menu = _open_tray_menu(before);
    } else {
        _to_program();
        from = _parts.desktop.activated_at();
        _scroll_right_column(true);
        before = _parts.desktop.popups();
        _click(_layout.profiles_dropdown());
        menu = _wait_for_popup(before);
    }
    if (!menu) {
        _parts.log.fault(what + " did not open");
        _to_target();
        return true;
    }
    if (tray) from = _parts.desktop.server_time();
    _parts.log.note(what + " open at server time " + std::to_string(from));
    _expect_menu_status(what, open_ms);
    const unsigned long closed = _parts.desktop.server_time();
    _parts.hands.tap(XK_Escape);
    const auto gone = std::chrono::steady_clock::now() + WINDOW_PATIENCE;
    while (_parts.desktop.new_popup(before) && std::chrono::steady_clock::now() < gone)
        sleep_ms(20);
    if (_parts.desktop.new_popup(before)) _parts.log.fault(what + " stays after Escape");
    _to_target();
    _forbid_presses(from + REACTION_MS, closed, true, "with " + what + " open");
    _expect_running(what + " closed");
    return true;
}

// Spamming stays on, paused while the menu is open, and says why: the status a command line
// reads is the window's.
void RestlessUser::_expect_menu_status(const std::string& what, int open_ms) {
    const auto until = std::chrono::steady_clock::now() + milliseconds(open_ms);
    sleep_ms(MENU_SETTLE_MS);
    const ProgramProcess::Answer answer = _parts.program.command_line({"--status"});
    ++_menu_statuses;
    if (answer.status != "0" || answer.out != MENU_OPEN_STATUS)
        _parts.log.fault("with " + what + " open, --status ended with status " + answer.status +
                         " and printed \"" + answer.out + answer.err + "\"");
    std::this_thread::sleep_until(until);
}

// ---- the window ---------------------------------------------------------------------------

// A prompt the user did not ask for: the program typed into its own window. Escape, as a user
// would, and on.
void RestlessUser::_dismiss_stray_prompt() {
    const auto prompt = _parts.program.other_window();
    if (!prompt) return;
    _parts.log.fault("a window \"" + _parts.desktop.title(*prompt) +
                     "\" opened that the user did not ask for");
    _to_prompt(*prompt);
    _parts.hands.tap(XK_Escape);
    if (!_parts.program.wait_until_no_other_window(WINDOW_PATIENCE))
        _parts.log.fault("the unasked window stays after Escape");
}

// The program sends nothing more once its window is in front, but a button it was holding
// then still holds the one pointer's grab, which would take the user's click: a person's
// click comes later than that.
void RestlessUser::_to_program() {
    _dismiss_stray_prompt();
    const Window window = _parts.program.window();
    if (!_parts.desktop.activate(window)) _parts.log.note("the program's window did not come up");
    _held_must_go_up();
    if (_parts.desktop.activate_asks() > 1)
        _parts.log.note("the program's window came up when asked " +
                        std::to_string(_parts.desktop.activate_asks()) + " times");
    if (!_parts.watch.wait_until_released(RELEASE_PATIENCE))
        _parts.log.note("the program holds a key or button with its window in front");
}

// The manager gives a new prompt the focus itself; a user clicks it when it did not.
void RestlessUser::_to_prompt(Window prompt) {
    if (!_parts.desktop.activate(prompt)) _parts.log.note("the prompt did not come to the front");
}

// The mouse back on the game before it comes to the front: the program's clicks go where the
// pointer is, and they start as soon as its own window is no longer in front.
void RestlessUser::_to_target() {
    const auto [x, y] = _parts.desktop.target_spot();
    _parts.hands.move_to(x, y);
    if (!_parts.desktop.activate(_parts.desktop.target()))
        _parts.log.note("the xterm did not come to the front");
}

// Whatever the focused entry holds goes first, as a person selects and deletes it: a key typed
// while the entry had the focus stays there otherwise.
void RestlessUser::_clear_entry() {
    _parts.hands.key(XK_Control_L, true);
    _parts.hands.tap(XK_a);
    _parts.hands.key(XK_Control_L, false);
    _parts.hands.tap(XK_BackSpace);
}

void RestlessUser::_click(Point point) {
    _parts.hands.click(point.x, point.y);
    _pause_ms(80, 200);
}

// Not while spamming: the window in front would take the keys the engine sends.
bool RestlessUser::_start_button() {
    if (_toggled_on) return false;
    _to_program();
    _scroll_right_column(false);
    _click(_layout.start());
    _to_target();
    _toggled_on = true;
    const int spam_ms = _between(200, 2000);
    _expect_running("a click on Start");
    sleep_ms(spam_ms);
    return true;
}

bool RestlessUser::_stop_button() {
    _click_stop();
    _toggled_on = false;
    _expect_quiet("a click on Stop");
    return true;
}

// Spamming off before an edit, by the toggle key or the Stop button.
bool RestlessUser::_stop_spamming() {
    // Drawn whether needed or not: the draws stay the same when the program surprises.
    const bool by_key = _draw(2) == 0;
    if (_toggled_on) {
        if (by_key && _slot("toggle").key_name) {
            _tap_hotkey(*_slot("toggle").key_name);
        } else {
            _click_stop();
        }
        _toggled_on = false;
    }
    _held_must_go_up();
    if (_parts.watch.wait_until_quiet(STOP_PATIENCE)) return true;
    _parts.log.fault("still pressing 4 s after spamming was turned off");
    return _stop_anyway();
}

void RestlessUser::_click_stop() {
    _to_program();
    _scroll_right_column(false);
    _click(_layout.stop());
    _to_target();
}

// Pressing with no run on: the Stop button, as a user would try.
bool RestlessUser::_stop_anyway() {
    _click_stop();
    if (_parts.watch.wait_until_quiet(STOP_PATIENCE)) return true;
    _parts.log.fault("not even Stop ends the pressing");
    return false;
}

bool RestlessUser::_add_typed_key() {
    auto& keys = _parts.model.shown().keys;
    if (keys.size() >= ProgramLayout::KEYS_ON_ONE_ROW) return false;
    std::string letter(1, LETTERS[static_cast<std::size_t>(_draw(int(LETTERS.size())))]);
    if (std::find(keys.begin(), keys.end(), letter) != keys.end()) return false;
    if (!_fits_with(letter, std::nullopt, false)) return false;
    _stop_spamming();
    _to_program();
    _click(_layout.key_entry());
    _clear_entry();
    _parts.hands.type(letter);
    _parts.hands.tap(XK_Return);
    keys.push_back(letter);
    _parts.log.note("typed key " + letter);
    _to_target();
    return true;
}

bool RestlessUser::_remove_key() {
    auto& keys = _parts.model.shown().keys;
    if (keys.empty()) return false;
    const auto index = static_cast<std::size_t>(_draw(int(keys.size())));
    _stop_spamming();
    _to_program();
    const auto buttons = _layout.tag_remove_buttons();
    if (buttons.size() != keys.size()) {
        _parts.log.fault(std::to_string(buttons.size()) + " key tags shown, " +
                         std::to_string(keys.size()) + " keys expected");
        _to_target();
        return true;
    }
    _click(buttons[index]);
    const std::string name = keys[index];
    _parts.log.note("removed key " + name);
    keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(index));
    // Its marks go with it.
    _set_marks(name, std::nullopt, false);
    _to_target();
    return true;
}

bool RestlessUser::_capture_key() {
    auto& keys = _parts.model.shown().keys;
    if (keys.size() >= ProgramLayout::KEYS_ON_ONE_ROW) return false;
    std::string letter(1, LETTERS[static_cast<std::size_t>(_draw(int(LETTERS.size())))]);
    if (!_fits_with(letter, _interval_of(letter), _is_held(letter))) return false;
    _stop_spamming();
    _to_program();
    _click(_layout.capture_button());
    _pause_ms(150, 400);
    _parts.hands.tap(XStringToKeysym(letter.c_str()));
    if (std::find(keys.begin(), keys.end(), letter) == keys.end()) keys.push_back(letter);
    _parts.log.note("captured key " + letter);
    _pause_ms(100, 200);
    _to_target();
    return true;
}

std::string RestlessUser::_free_hotkey() {
    std::vector<std::string> free;
    for (const auto& name : HOTKEY_POOL) {
        bool used = false;
        for (const auto& slot : SLOT_TYPES) used |= _slot(slot).key_name == name;
        if (!used) free.push_back(name);
    }
    return free[static_cast<std::size_t>(_draw(int(free.size())))];
}

// With the program's window in front.
void RestlessUser::_capture_into(const std::string& type, const std::string& key) {
    _click(_layout.slot(type));
    _pause_ms(150, 400);
    _tap_hotkey(key);
    _slot(type).key_name = key;
    _parts.log.note("captured " + key + " for " + type);
    _pause_ms(100, 200);
}

bool RestlessUser::_capture_hotkey() {
    const std::string type = SLOT_TYPES[static_cast<std::size_t>(_draw(4))];
    const std::string key = _free_hotkey();
    _stop_spamming();
    _to_program();
    _capture_into(type, key);
    _to_target();
    return true;
}

// The left button offered to a slot that waits, by a click on the game (a click on the window
// gives the capture up): the toggle refuses it, a hold takes it. The user then gives that hold
// a free key again, as one who tried it: the left button as a hold would start it with every
// click the soak makes.
bool RestlessUser::_left_to_slot() {
    const std::string type = SLOT_TYPES[static_cast<std::size_t>(_draw(4))];
    const std::string key = _free_hotkey();
    _stop_spamming();
    _to_program();
    const std::size_t console_from = _parts.program.console_text().size();
    _click(_layout.slot(type));
    _pause_ms(150, 400);
    const auto [x, y] = _parts.desktop.target_spot();
    _parts.hands.click(x, y);
    ++_left_button_offers;
    const std::string after = "the left button offered to " + type;
    _parts.log.note(after);
    _expect_console_line(type == "toggle" ? "Refused MOUSE_LEFT for toggle: every click would "
                                            "start or stop spamming\n"
                                          : "Captured MOUSE_LEFT for " + type + "\n",
                         after, console_from, CAPTURE_TAG);
    if (type != "toggle") {
        _to_program();
        _capture_into(type, key);
    }
    _to_target();
    return true;
}

// A capture is given up three ways: a second click on the slot that waits, Escape, or a click
// elsewhere on the window. The key list's capture is given up by Escape or such a click too; it
// lists nothing then (a later removal finds one tag too many otherwise).
bool RestlessUser::_abandon_hotkey_capture() {
    static const char* const WAYS[] = {"a second click", "Escape", "a click away"};
    const int way = _draw(3);
    const bool key_list = way != 0 && _draw(3) == 0;
    const std::string type =
        key_list ? "the key list" : SLOT_TYPES[static_cast<std::size_t>(_draw(4))];
    const Point control = key_list ? _layout.capture_button() : _layout.slot(type);
    _stop_spamming();
    _to_program();
    const std::size_t console_from = _parts.program.console_text().size();
    _click(control);
    _pause_ms(150, 600);
    if (way == 0) _click(control);
    if (way == 1) _parts.hands.tap(XK_Escape);
    if (way == 2) _click(_layout.blank());
    const std::string what = "capture of " + type + " given up by " + WAYS[way];
    _parts.log.note(what);
    ++_captures_given_up;
    // A second click cancels; Escape and a click away are a press the capture gives up on.
    if (way != 0)
        _expect_console_line(
            key_list ? "Key list capture given up\n" : "Capture mode given up for: " + type + "\n",
            what, console_from, CAPTURE_TAG);
    _pause_ms(100, 200);
    _to_target();
    // A capture left waiting would take the next press; one that took the click binds it.
    _expect_quiet("a capture of " + type + " given up");
    return true;
}

bool RestlessUser::_switch_slot_enabled() {
    const std::string type = HOLD_TYPES[static_cast<std::size_t>(_draw(3))];
    _stop_spamming();
    _to_program();
    _click(*_layout.slot_enabled(type));
    _slot(type).enabled = !_slot(type).enabled;
    _to_target();
    return true;
}

bool RestlessUser::_switch_quick_action() {
    const int index = _draw(3);
    _stop_spamming();
    _to_program();
    _flip_quick_action(index);
    _to_target();
    return true;
}

// With the program's window in front.
void RestlessUser::_flip_quick_action(int index) {
    const Point box = _layout.quick_action(index);
    _click(box);
    ProfileData& shown = _parts.model.shown();
    bool* flags[] = {&shown.spacebar_enabled, &shown.left_click_enabled,
                     &shown.right_click_enabled};
    *flags[index] = !*flags[index];
    const char* names[] = {"Spacebar", "Left Click", "Right Click"};
    _parts.log.note(std::string(names[index]) + (*flags[index] ? " on" : " off") + ", clicked at " +
                    std::to_string(box.x) + "," + std::to_string(box.y));
}

bool RestlessUser::_switch_pause() {
    _stop_spamming();
    _to_program();
    _scroll_right_column(false);
    _click(_layout.pause_check_box());
    _parts.model.shown().pause_on_unfocus = !_parts.model.shown().pause_on_unfocus;
    _to_target();
    return true;
}

bool RestlessUser::_type_target_windows() {
    const std::string text =
        TARGET_TEXTS[static_cast<std::size_t>(_draw(int(TARGET_TEXTS.size())))].text;
    _stop_spamming();
    _to_program();
    _scroll_right_column(false);
    _click(_layout.target_entry());
    _clear_entry();
    _parts.hands.type(text);
    _parts.hands.tap(XK_Return);
    _parts.model.shown().target_windows = text;
    _parts.log.note("target windows \"" + text + "\"");
    _to_target();
    return true;
}

// ---- profiles -----------------------------------------------------------------------------

// While the notice under the profile buttons makes the right column taller than the window, the
// column scrolls: a person turns the wheel over it until what they want to click is in view.
void RestlessUser::_scroll_right_column(bool to_top) {
    auto in_view = [&] { return to_top ? _layout.profiles_in_view() : _layout.controls_in_view(); };
    if (in_view()) return;
    const Point bar = _layout.right_column_scroll_bar();
    _parts.hands.move_to(bar.x, bar.y);
    const unsigned wheel = to_top ? 4 : 5;
    for (int notch = 0; notch < SCROLL_NOTCHES && !in_view(); ++notch) {
        _parts.hands.button(wheel, true);
        _parts.hands.button(wheel, false);
        sleep_ms(40);
    }
    _parts.log.note(std::string("the right column scrolled to its ") + (to_top ? "top" : "bottom") +
                    (in_view() ? "" : ", and its widgets are still not where they were measured"));
}

// The drop-down's list opens as a window of its own; its rows share its height. The console
// names the entry each pick loads, or the file that failed.
void RestlessUser::_select(const std::string& label) {
    const auto entries = _parts.model.entries();
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&](const ProfileEntry& e) { return e.label == label; });
    if (entry == entries.end()) return;
    _scroll_right_column(true);
    const auto before = _parts.desktop.popups();
    _click(_layout.profiles_dropdown());
    const auto list = _wait_for_popup(before);
    if (!list) {
        _parts.log.fault("the profiles list did not open");
        return;
    }
    const std::size_t console_from = _parts.program.console_text().size();
    const int height = list->height / static_cast<int>(entries.size());
    const int row = static_cast<int>(entry - entries.begin());
    _click({list->x + list->width / 2, list->y + height * row + height / 2});
    if (!_settle_unsaved("the pick of \"" + label + "\"")) return;
    const bool loads = _parts.model.select(label);
    _parts.log.note("selected " + label + " (" + entry->file.filename().string() + ")" +
                    (loads ? "" : ", which holds no profile the program loads"));
    const std::string after = "the pick of \"" + label + "\"";
    if (!loads) _expect_prompt("Profile not loaded", XK_Return, after);
    _expect_console_line(loads ? "Loaded profile: " + label + "\n"
                               : "Error loading profile: " + entry->file.filename().string() + ": ",
                         after, console_from);
}

// A console line of the store, written after `from`: the sign that the program acted on what
// the model expects, and not on another entry.
void RestlessUser::_expect_console_line(const std::string& line, const std::string& after,
                                        std::size_t from, const std::string& tag) {
    const std::string wanted = tag + line;
    const auto deadline = std::chrono::steady_clock::now() + CONSOLE_PATIENCE;
    std::string text;
    do {
        text = _parts.program.console_text();
        if (text.find(wanted, from) != std::string::npos) return;
        sleep_ms(50);
    } while (std::chrono::steady_clock::now() < deadline);
    std::string lines;
    std::istringstream written(text.substr(std::min(from, text.size())));
    for (std::string one; std::getline(written, one);) {
        if (one.rfind(tag, 0) == 0) lines += (lines.empty() ? "" : " | ") + one;
    }
    ++_mismatches;
    _parts.log.fault("after " + after + " the console read \"" + lines + "\", not \"" +
                     wanted.substr(0, wanted.find_last_not_of('\n') + 1) + "\"");
}

bool RestlessUser::_expect_prompt(const std::string& title, KeySym key, const std::string& after) {
    const auto prompt = _parts.program.wait_for_other_window(WINDOW_PATIENCE);
    if (!prompt) {
        ++_mismatches;
        _parts.log.fault("no \"" + title + "\" came after " + after);
        return false;
    }
    const std::string shown = _parts.desktop.title(*prompt);
    if (shown.rfind(title, 0) != 0) {
        ++_mismatches;
        _parts.log.fault("\"" + shown + "\" came after " + after + ", not \"" + title + "\"");
    }
    _to_prompt(*prompt);
    _parts.hands.tap(key);
    if (!_parts.program.wait_until_no_other_window(WINDOW_PATIENCE))
        _parts.log.fault("\"" + shown + "\" stays after its answer");
    ++_prompts_answered;
    ++_answers[answer_name(title, key)];
    return true;
}

// Whether the write goes ahead: at once, or after a question answered yes.
bool RestlessUser::_answer(ProfileModel::Question question, bool yes, const std::string& after) {
    if (question == ProfileModel::Question::none) return true;
    const std::string title = question == ProfileModel::Question::replace_file ? "Replace file"
                              : question == ProfileModel::Question::replace_profile
                                  ? "Replace profile"
                                  : "Replace changed file";
    if (!_expect_prompt(title, yes ? XK_y : XK_n, after)) return false;
    _parts.log.note(std::string("answered ") + (yes ? "yes" : "no") + " to \"" + title + "\"");
    return yes;
}

bool RestlessUser::_select_profile() {
    const auto labels = _parts.model.labels();
    if (labels.empty()) return false;
    const std::string label = labels[static_cast<std::size_t>(_draw(int(labels.size())))];
    _stop_spamming();
    _to_program();
    _select(label);
    _to_target();
    return true;
}

// The store's line says when the file is written: the files are compared after it.
bool RestlessUser::_write(const ProfileModel::Write& write, bool yes, std::size_t console_from,
                          const std::string& after) {
    if (!_answer(write.question, yes, after)) return false;
    if (_parts.model.refuses(write)) {
        _expect_prompt("Profile not saved", XK_Return, after);
        _expect_console_line(
            "Error saving profile: " + std::string(ProfileStore::READ_ONLY_REASON) + "\n", after,
            console_from);
        ++_saves_refused;
        _parts.log.note(write.file + " is read-only: the Save is refused");
        return false;
    }
    _parts.model.written(write);
    _expect_console_line("Saved profile: " + write.name + "\n", after, console_from);
    return true;
}

// Save writes the shown settings as a Save does, asking what a Save asks; a Save declined there
// ends what asked as Cancel does.
bool RestlessUser::_settle_unsaved(const std::string& after) {
    if (!_parts.model.modified()) return true;
    const std::size_t console_from = _parts.program.console_text().size();
    const int answer = _draw(3);
    const KeySym keys[] = {XK_s, XK_d, XK_Escape};
    if (!_expect_prompt("Unsaved changes", keys[answer], after)) return false;
    const char* words[] = {"Save", "Discard", "Cancel"};
    _parts.log.note(std::string("answered ") + words[answer] + " to \"Unsaved changes\" after " +
                    after);
    if (answer == 2) return false;
    if (answer == 1) return true;
    const auto write = _parts.model.save_target();
    return _write(write, _draw(2) == 0, console_from,
                  "Save of \"" + write.name + "\" into " + write.file + " before " + after);
}

// The close box with unsaved changes (a quick action switched first when there are none),
// answered each way: Cancel keeps the window; Discard, and
// Save when it goes ahead, end the program, which the user starts again.
bool RestlessUser::_close_box() {
    const int index = _draw(3);
    _stop_spamming();
    _to_program();
    if (!_parts.model.modified()) _flip_quick_action(index);
    _parts.program.ask_to_close();
    if (_settle_unsaved("the close box")) {
        _start_again();
    } else if (!_parts.program.running()) {
        ++_bad_ends;
        _parts.log.fault("the program ended though its close box was cancelled");
        _start_again();
    }
    _to_target();
    return true;
}

void RestlessUser::_start_again() {
    if (!_parts.program.wait_until_ended(END_PATIENCE)) {
        ++_bad_ends;
        _parts.log.fault("the program did not end after the close box's question");
        _parts.program.close();
    } else if (_parts.program.exit_status() != "0") {
        ++_bad_ends;
        _parts.log.fault("the program ended with " + _parts.program.exit_status() +
                         " after the close box");
    }
    if (!_parts.program.restart()) {
        _parts.log.fault("the program did not start again");
        return;
    }
    _layout.follow(_parts.program.window());
    const auto deadline = std::chrono::steady_clock::now() + RESTART_PATIENCE;
    while (!_layout.buttons_in_place() && std::chrono::steady_clock::now() < deadline)
        sleep_ms(100);
    _parts.model.program_started();
    _sync_held();
    _toggled_on = false;
    ++_restarts;
    _parts.log.note("the program started again");
}

void RestlessUser::close_program() {
    if (_parts.program.running() && _parts.model.modified()) {
        _to_program();
        _parts.program.ask_to_close();
        _expect_prompt("Unsaved changes", XK_d, "the close box");
    }
    _parts.program.close();
}

bool RestlessUser::_save() {
    const bool yes = _draw(2) == 0;
    _stop_spamming();
    _to_program();
    _scroll_right_column(true);
    const auto write = _parts.model.save_target();
    const std::size_t console_from = _parts.program.console_text().size();
    _click(_layout.save());
    const std::string what = "Save of \"" + write.name + "\" into " + write.file;
    _parts.log.note(what);
    _write(write, yes, console_from, what);
    _to_target();
    return true;
}

bool RestlessUser::_save_as() {
    const std::string name =
        SAVE_AS_NAMES[static_cast<std::size_t>(_draw(int(SAVE_AS_NAMES.size())))];
    const bool yes = _draw(2) == 0;
    _stop_spamming();
    _to_program();
    _scroll_right_column(true);
    _click(_layout.save_as());
    if (!_settle_unsaved("Save as...")) {
        _to_target();
        return true;
    }
    const auto write = _parts.model.save_as_target(name);
    auto dialog = _parts.program.wait_for_other_window(WINDOW_PATIENCE);
    if (!dialog) {
        _parts.log.fault("Save as... opened no prompt");
        _to_target();
        return true;
    }
    const std::size_t console_from = _parts.program.console_text().size();
    _to_prompt(*dialog);
    _parts.hands.type(name);
    _parts.hands.tap(XK_Return);
    _parts.program.wait_until_no_other_window(WINDOW_PATIENCE);
    const std::string what = "Save as \"" + name + "\" into " + write.file;
    _parts.log.note(what);
    _write(write, yes, console_from, what);
    _to_target();
    return true;
}

// The store's line says when the file is gone.
bool RestlessUser::_delete() {
    _stop_spamming();
    _to_program();
    _scroll_right_column(true);
    const auto removal = _parts.model.removal();
    const std::string label = _parts.model.shown_label();
    const std::size_t console_from = _parts.program.console_text().size();
    _click(_layout.remove());
    const std::string after = "Delete of \"" + label + "\" (" + removal.file + ")";
    if (removal.outcome == ProfileModel::Removal::refused) {
        _parts.log.note("Delete with one entry listed, which the program refuses");
    } else if (removal.outcome == ProfileModel::Removal::drops_entry) {
        // Nothing to delete and nothing asked: the entry goes.
        _parts.model.removed(removal.file);
        _parts.log.note(after + ", whose file is gone");
    } else if (const bool yes = _draw(3) != 0;
               _expect_prompt("Delete profile", yes ? XK_y : XK_n, after) && yes) {
        _parts.model.trashed(removal.file);
        _parts.log.note(after + ", answered yes");
        _expect_console_line("Deleted profile: " + label + " (moved to the trash)\n", after,
                             console_from);
    } else {
        _parts.log.note(after + ", answered no");
    }
    _to_target();
    return true;
}

// ---- expectations -------------------------------------------------------------------------

// A key marked held goes down once a run and is no press of a pass.
bool RestlessUser::_presses_something() const {
    const ProfileData& shown = _parts.model.shown();
    const bool keys = std::any_of(shown.keys.begin(), shown.keys.end(),
                                  [&](const std::string& key) { return !_is_held(key); });
    return keys || shown.spacebar_enabled || shown.left_click_enabled || shown.right_click_enabled;
}

// With the pause flag on, targets typed that name the xterm: no other window is one.
bool RestlessUser::_only_the_xterm_targeted() const {
    const ProfileData& shown = _parts.model.shown();
    if (!shown.pause_on_unfocus || shown.target_windows.empty()) return false;
    const auto typed = std::find_if(TARGET_TEXTS.begin(), TARGET_TEXTS.end(),
                                    [&](const auto& t) { return t.text == shown.target_windows; });
    return typed != TARGET_TEXTS.end() && typed->names_the_xterm;
}

// The program's presses after server time `from` up to `to` (its buttons, and with `keys` its
// keys as well), which it may not send, once they have reached the recorder.
void RestlessUser::_forbid_presses(unsigned long from, unsigned long to, bool keys,
                                   const std::string& what) {
    sleep_ms(100);
    _parts.watch.read();
    const long buttons = _parts.watch.presses_between(from, to, true);
    const long others = keys ? _parts.watch.presses_between(from, to, false) : 0;
    if (buttons + others == 0) return;
    ++_gate_faults;
    _parts.log.fault("pressed " + std::to_string(buttons) + " buttons" +
                     (keys ? " and " + std::to_string(others) + " keys" : std::string()) + " " +
                     what + " (server time " + std::to_string(from) + " to " + std::to_string(to) +
                     ")");
}

// Whether the engine may press into the window in front: never into the program's own; with
// the pause flag on and target windows typed, only into one of them. Nothing is known of a text
// the user did not type (the files' word taken after a mismatch).
std::optional<bool> RestlessUser::_may_press() const {
    const auto front = _parts.desktop.active_window();
    if (front == _parts.program.window()) return false;
    const ProfileData& shown = _parts.model.shown();
    if (!shown.pause_on_unfocus || shown.target_windows.empty()) return true;
    const auto typed = std::find_if(TARGET_TEXTS.begin(), TARGET_TEXTS.end(),
                                    [&](const auto& t) { return t.text == shown.target_windows; });
    if (typed == TARGET_TEXTS.end()) return std::nullopt;
    return typed->names_the_xterm && front == _parts.desktop.target();
}

// A run presses, unless the window in front holds it back; then it presses nothing at all.
bool RestlessUser::_expect_presses(const std::string& after) {
    const auto may_press = _may_press();
    if (!may_press) return true;
    if (!*may_press) {
        _parts.log.note("nothing may be pressed into the window in front");
        if (_parts.watch.wait_for_press(GATED_SPAN)) {
            ++_gate_faults;
            _parts.log.fault("pressed after " + after +
                             ", with no window in front it may press into");
        }
        return true;
    }
    if (_parts.watch.wait_for_press(RUN_PATIENCE)) return true;
    _parts.log.fault("nothing pressed 2.5 s after " + after);
    return false;
}

void RestlessUser::_expect_quiet(const std::string& after) {
    _held_must_go_up();
    if (_parts.watch.wait_until_quiet(STOP_PATIENCE)) return;
    _parts.log.fault("still pressing 4 s after " + after);
    _stop_anyway();
}

void RestlessUser::_expect_running(const std::string& after) {
    if (_presses_something() && !_expect_presses(after)) _toggled_on = false;
}

// After every action: each file as the user's steps leave it, or, just after a Save, soon so.
void RestlessUser::_check_profiles(const std::string& after) {
    auto differences = _parts.model.differences();
    const auto deadline = std::chrono::steady_clock::now() + FILE_PATIENCE;
    while (!differences.empty() && std::chrono::steady_clock::now() < deadline) {
        sleep_ms(100);
        differences = _parts.model.differences();
    }
    if (differences.empty()) {
        _parts.model.settle();
        return;
    }
    _mismatches += static_cast<long>(differences.size());
    for (const auto& difference : differences)
        _parts.log.fault("after " + after + ": " + difference);
    _parts.model.adopt_disk();
    // The window shows what the model no longer knows: load a profile again.
    const auto first = _parts.model.first_that_loads();
    if (!_parts.program.running() || !first) return;
    _to_program();
    _select(first->label);
    _to_target();
}

void RestlessUser::check_profiles(const std::string& when) {
    const auto differences = _parts.model.differences();
    _mismatches += static_cast<long>(differences.size());
    for (const auto& difference : differences) _parts.log.fault(when + ": " + difference);
}

void RestlessUser::calm_down() {
    _dismiss_stray_prompt();
    if (_toggled_on) _click_stop();
    _toggled_on = false;
    _held_must_go_up();
    if (!_parts.watch.wait_until_quiet(STOP_PATIENCE)) _stop_anyway();
}

}  // namespace dravolin::soak
