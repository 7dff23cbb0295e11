/*
 * Turns key and action names into down and up events of an injection backend. A press resolves its
 * name, then runs through _hold(), which sends the down event, sleeps and sends the up event;
 * key_down() and key_up() send one event each. These paths meet in _send(), which also keeps the
 * held-input record and reports names that were not sent. Without a backend the handler still
 * works as an object, but its events go nowhere. take_over_held_input() has to come before input
 * starts, because _held_record is read without a lock.
 */
#include "core/input_handler.hpp"

#include <exception>
#include <utility>
#include <vector>

#include "core/log.hpp"
#include "core/platform/platform_id.hpp"
#include "core/precise_sleep.hpp"
#include "core/unicode_text.hpp"

namespace dravolin {

namespace {

#ifdef _WIN32
// The tag becomes the "backend" field of get_backend_info(); the suffix appears only in the log
// line.
constexpr const char* PLATFORM_TAG = "scancode";
constexpr const char* SELECTION_SUFFIX = " (Windows - fastest)";
#else
constexpr const char* PLATFORM_TAG = "portable";
constexpr const char* SELECTION_SUFFIX = " (cross-platform)";
#endif

// A backend handed in by the caller stands in for the portable injector.
constexpr const char* GIVEN_BACKEND_TAG = "portable";

std::string lower_trimmed(std::string_view text) {
    return to_lower_unicode(trim_blanks(text));
}

const char* button_name(MouseButton button) {
    switch (button) {
        case MouseButton::RIGHT:
            return "right";
        case MouseButton::MIDDLE:
            return "middle";
        case MouseButton::LEFT:
            // LEFT shares the final return, which also gives a value outside the enum a name.
            break;
    }
    return "left";
}

// The mouse action names. Constant data, not an object built on first use: the engine's worker
// reads it until its very end, also while the process exits.
struct MouseAction {
    std::string_view name;
    MouseButton button;
};
constexpr MouseAction MOUSE_ACTIONS[] = {
    {"leftclick", MouseButton::LEFT},      {"left_click", MouseButton::LEFT},
    {"left click", MouseButton::LEFT},     {"mouse_left", MouseButton::LEFT},
    {"rightclick", MouseButton::RIGHT},    {"right_click", MouseButton::RIGHT},
    {"right click", MouseButton::RIGHT},   {"mouse_right", MouseButton::RIGHT},
    {"middleclick", MouseButton::MIDDLE},  {"middle_click", MouseButton::MIDDLE},
    {"middle click", MouseButton::MIDDLE}, {"mouse_middle", MouseButton::MIDDLE},
};

// Compares exactly, so the name must already be lower-cased and trimmed: "Left_Click" as typed
// matches nothing.
std::optional<MouseButton> mouse_action_button(std::string_view name) {
    for (const auto& action : MOUSE_ACTIONS) {
        if (action.name == name) return action.button;
    }
    return std::nullopt;
}

// Runs one operation so that nothing escapes it: the engine's worker calls in here and must
// never die of input.
template <typename Operation>
void guarded(const char* what, Operation&& operation) noexcept {
    // The operation hands results back through variables it captures by reference; after an
    // exception they keep the value they had, which is why callers start them at false.
    try {
        operation();
    } catch (const std::exception& error) {
        log_line(std::string("[InputHandler] ") + what + " failed: " + error.what());
    } catch (...) {
        log_line(std::string("[InputHandler] ") + what + " failed");
    }
}

}  // namespace

const std::unordered_map<std::string, std::string> InputHandler::SPECIAL_KEYS = {
    {"space", "space"},   {"spacebar", "space"}, {"enter", "enter"}, {"return", "enter"},
    {"tab", "tab"},       {"escape", "esc"},     {"esc", "esc"},     {"shift", "shift"},
    {"ctrl", "ctrl"},     {"control", "ctrl"},   {"alt", "alt"},     {"backspace", "backspace"},
    {"delete", "delete"}, {"up", "up"},          {"down", "down"},   {"left", "left"},
    {"right", "right"},   {"f1", "f1"},          {"f2", "f2"},       {"f3", "f3"},
    {"f4", "f4"},         {"f5", "f5"},          {"f6", "f6"},       {"f7", "f7"},
    {"f8", "f8"},         {"f9", "f9"},          {"f10", "f10"},     {"f11", "f11"},
    {"f12", "f12"},
};

// The handler owns the backend but only refers to the humanizer, so one passed in must outlive it.
// In the initializer's expression `humanizer` is the parameter, not the member.
InputHandler::InputHandler(Humanizer* humanizer, std::unique_ptr<InjectionBackend> backend)
    : humanizer(humanizer != nullptr ? *humanizer : get_humanizer()), is_windows(IS_WINDOWS) {
    if (backend) {
        _injector = std::move(backend);
        _backend = GIVEN_BACKEND_TAG;
    } else {
        _init_backend();
    }
}

InputHandler::InputHandler(Humanizer* humanizer, NoInjectionBackend)
    : humanizer(humanizer != nullptr ? *humanizer : get_humanizer()), is_windows(IS_WINDOWS) {
    _report_no_backend();
}

void InputHandler::_init_backend() {
    try {
        // A thrown exception and a null result are treated alike: the handler is still
        // constructed, with "none" as its backend.
        _injector = create_platform_injection();
    } catch (...) {
        _injector = nullptr;
    }
    if (!_injector) {
        _report_no_backend();
        return;
    }
    _backend = PLATFORM_TAG;
    log_line("[InputHandler] Using " + _injector->name() + SELECTION_SUFFIX);
}

void InputHandler::_report_no_backend() {
    _backend = "none";
    log_line(
        "[InputHandler] No input injection available (on X11: no display or no XTest); "
        "key presses and clicks will do nothing");
}

std::string InputHandler::_normalize_key(const std::string& key) {
    return _resolve_alias(lower_trimmed(key));
}

std::string InputHandler::_resolve_alias(std::string name) {
    // A name without an entry passes through unchanged, so "a" and "mouse_4" reach the backend as
    // they are.
    auto alias = SPECIAL_KEYS.find(name);
    return alias != SPECIAL_KEYS.end() ? alias->second : std::move(name);
}

double InputHandler::_hold_time(std::optional<double> duration) {
    // An explicit 0 counts as given; the humanizer is asked only when the duration is absent.
    return duration.has_value() ? *duration : humanizer.get_press_duration();
}

void InputHandler::press_key(const std::string& key, std::optional<double> duration) {
    // Mouse action names are not looked up on this path: "leftclick" would go out as a key name.
    guarded("press_key", [&] {
        std::string name = _normalize_key(key);
        _hold(name, false, _hold_time(duration));
    });
}

void InputHandler::key_down(const std::string& key) {
    // Nothing here sends the matching up event. Once sent, the key stays down, and noted in the
    // record if there is one, until key_up() is called.
    guarded("key_down", [&] { _send(_normalize_key(key), false, true); });
}

void InputHandler::key_up(const std::string& key) {
    guarded("key_up", [&] { _send(_normalize_key(key), false, false); });
}

void InputHandler::click(MouseButton button, std::optional<double> duration) {
    perform_action(button, duration);
}

void InputHandler::left_click(std::optional<double> duration) {
    click(MouseButton::LEFT, duration);
}

void InputHandler::right_click(std::optional<double> duration) {
    click(MouseButton::RIGHT, duration);
}

void InputHandler::middle_click(std::optional<double> duration) {
    click(MouseButton::MIDDLE, duration);
}

// The name is lower-cased and trimmed here once, and the action guarded once, on its way to the
// backend.
bool InputHandler::perform_action(const std::string& action, std::optional<double> duration) {
    bool sent = false;
    guarded("perform_action", [&] {
        const Target target = _target_of(action);
        // The hold time is worked out before the down event, so a failure there sends nothing. An
        // exception during the hold leaves `sent` false although the down event went out; the up
        // event is still attempted.
        sent = _hold(target.name, target.is_button, _hold_time(duration));
    });
    return sent;
}

InputHandler::Target InputHandler::_target_of(const std::string& action) {
    std::string name = lower_trimmed(action);
    // Mouse names come first. " Right_Click " becomes {"right", true}, while plain "right" is no
    // mouse action and becomes the key {"right", false}; is_button is what tells the two apart.
    if (auto button = mouse_action_button(name)) return {button_name(*button), true};
    return {_resolve_alias(std::move(name)), false};
}

bool InputHandler::can_press(const std::string& action) const {
    if (!_injector) return false;
    bool pressable = false;
    guarded("can_press", [&] {
        const Target target = _target_of(action);
        // The blank test mirrors _send(), which refuses an empty name before asking the backend.
        pressable =
            !target.name.empty() && (target.is_button ? _injector->can_press_button(target.name)
                                                      : _injector->can_press_key(target.name));
    });
    return pressable;
}

bool InputHandler::perform_action(MouseButton action, std::optional<double> duration) {
    bool sent = false;
    guarded("click", [&] { sent = _hold(button_name(action), true, _hold_time(duration)); });
    return sent;
}

bool InputHandler::is_click(const std::string& action) {
    const Target target = _target_of(action);
    // _target_of() returns the side buttons as key targets, since MOUSE_ACTIONS does not list
    // them, so they are recognised by name.
    return target.is_button || target.name == "mouse_4" || target.name == "mouse_5";
}

void InputHandler::take_over_held_input(const std::string& folder) {
    // Without a backend the record is not even opened.
    if (_injector) take_over_held_input(open_held_input_record(folder));
}

void InputHandler::take_over_held_input(std::unique_ptr<HeldInputRecord> record) {
    if (!_injector || !record) return;
    guarded("take_over_held_input", [&] {
        std::vector<std::string> released = record->release_left_held(*_injector);
        // Leaves only the lambda. The record is adopted below in every case: nothing to release,
        // something released, or a release that threw and was logged.
        if (released.empty()) return;
        std::string names;
        for (const std::string& name : released) names += (names.empty() ? "" : ", ") + name;
        log_line("[InputHandler] Released what an ended run held: " + names);
    });
    _held_record = std::move(record);
}

nlohmann::ordered_json InputHandler::get_backend_info() const {
    // An ordered_json keeps insertion order, so the fields come out in the order assigned here.
    nlohmann::ordered_json info;
    info["backend"] = _backend;
    info["platform"] = PLATFORM_ID;
    info["is_windows"] = is_windows;
    return info;
}

bool InputHandler::_hold(const std::string& name, bool is_button, double seconds) {
    // An unsent down event ends the press at once, with no sleep and no up event.
    if (!_send(name, is_button, true)) return false;
    // Released on every way out of the hold, so that a key is never left down.
    struct Release {
        InputHandler& handler;
        const std::string& name;
        bool is_button;
        ~Release() {
            // Destructors are noexcept by default, so an exception leaving this one would end the
            // process; guarded() logs it instead.
            guarded("release", [&] { handler._send(name, is_button, false); });
        }
    } release{*this, name, is_button};
    // The up event goes out when `release` is destroyed, after this sleep or while an exception
    // from it unwinds.
    precise_sleep(seconds);
    return true;
}

// The record names a key before its down event and forgets it after its up event, so that a
// run ended between the two leaves it named.
bool InputHandler::_send(const std::string& name, bool is_button, bool down) {
    if (!_injector) return false;
    // A blank name is no key, whatever a backend would make of it.
    if (name.empty()) {
        _report_unknown(name, is_button);
        return false;
    }
    if (down && _held_record) _held_record->note_down(name, is_button);
    bool sent = is_button ? (down ? _injector->button_down(name) : _injector->button_up(name))
                          : (down ? _injector->key_down(name) : _injector->key_up(name));
    // Only a sent down event keeps its note. A refused down event is forgotten at once, and an up
    // event clears the note whether or not it was sent. If the backend throws, this line is
    // skipped and the note stays.
    if (_held_record && !(down && sent)) _held_record->note_up(name, is_button);
    if (!sent) _report_unknown(name, is_button);
    return sent;
}

void InputHandler::_report_unknown(const std::string& name, bool is_button) {
    std::string line = std::string("[InputHandler] Unknown ") + (is_button ? "button: " : "key: ") +
                       (name.empty() ? "(blank)" : name);
    {
        std::lock_guard lock(_reported_mutex);
        // The whole line is the key of the set, so a key and a button of the same name are
        // reported separately, each once per handler. The lock ends before log_line(), so logging
        // does not hold up other threads.
        if (!_reported_unknown.insert(line).second) return;
    }
    log_line(line);
}

InputHandler& get_input_handler() {
    // Built on the first call, with the process-wide humanizer and the platform's own backend; C++
    // makes concurrent first calls wait for that one construction.
    static InputHandler instance;
    return instance;
}

}  // namespace dravolin
