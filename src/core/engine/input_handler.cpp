#include "core/engine/input_handler.hpp"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "core/engine/precise_sleep.hpp"
#include "core/guarded.hpp"
#include "core/log.hpp"
#include "core/platform/platform_id.hpp"

namespace dravolin {

namespace {

#ifdef _WIN32
constexpr const char* PLATFORM_TAG = "scancode";
constexpr const char* SELECTION_SUFFIX = " (Windows - fastest)";
#else
constexpr const char* PLATFORM_TAG = "portable";
constexpr const char* SELECTION_SUFFIX = " (cross-platform)";
#endif

// A backend handed in by the caller stands in for the portable injector.
constexpr const char* GIVEN_BACKEND_TAG = "portable";

// A hold longer than this looks at its cut and at the exit between stretches of it; the
// humanizer's holds of tens of milliseconds are one precise sleep, as before.
constexpr double HOLD_STRETCH_SECONDS = 0.05;

// Runs one operation so that nothing escapes it: the engine's worker calls in here and must
// never die of input.
template <typename Operation>
void guarded(const char* what, Operation&& operation) noexcept {
    log_failure(std::string("[InputHandler] ") + what + " failed: ",
                std::forward<Operation>(operation));
}

}  // namespace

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

double InputHandler::_hold_time(std::optional<double> duration) {
    return duration.has_value() ? *duration : humanizer.get_press_duration();
}

void InputHandler::press_key(const std::string& key, std::optional<double> duration) {
    guarded("press_key", [&] { _hold(Key::parse_key(key), _hold_time(duration)); });
}

void InputHandler::key_down(const std::string& key) {
    guarded("key_down", [&] {
        std::lock_guard lock(_press_mutex);
        _send(Key::parse_key(key), true);
    });
}

void InputHandler::key_up(const std::string& key) {
    guarded("key_up", [&] {
        std::lock_guard lock(_press_mutex);
        _send(Key::parse_key(key), false);
    });
}

bool InputHandler::hold_down(const Key& key) {
    bool down = false;
    guarded("hold_down", [&] {
        std::lock_guard lock(_press_mutex);
        down = std::find(_held_down.begin(), _held_down.end(), key) != _held_down.end();
        if (down || !_send(key, true)) return;
        _held_down.push_back(key);
        down = true;
    });
    return down;
}

void InputHandler::let_up(const Key& key) {
    guarded("let_up", [&] {
        std::lock_guard lock(_press_mutex);
        auto found = std::find(_held_down.begin(), _held_down.end(), key);
        if (found == _held_down.end()) return;
        _held_down.erase(found);
        _send(key, false);
    });
}

void InputHandler::close_for_exit() {
    _closed = true;  // first: a hold in progress sees it and ends
    std::lock_guard lock(_press_mutex);
    for (const Key& key : _held_down) guarded("release", [&] { _send(key, false); });
    _held_down.clear();
}

void InputHandler::click(MouseButton button, std::optional<double> duration) {
    perform_action(button, duration);
}

void InputHandler::left_click(std::optional<double> duration) {
    click(MouseButton::left, duration);
}

void InputHandler::right_click(std::optional<double> duration) {
    click(MouseButton::right, duration);
}

void InputHandler::middle_click(std::optional<double> duration) {
    click(MouseButton::middle, duration);
}

bool InputHandler::perform_action(const Key& action, std::optional<double> duration) {
    bool sent = false;
    guarded("perform_action", [&] { sent = _hold(action, _hold_time(duration)); });
    return sent;
}

bool InputHandler::perform_action(const Key& action, double duration, const EventFlag& cut) {
    bool sent = false;
    guarded("perform_action", [&] { sent = _hold(action, duration, &cut); });
    return sent;
}

bool InputHandler::perform_action(const std::string& action, std::optional<double> duration) {
    return perform_action(Key::parse_action(action), duration);
}

bool InputHandler::perform_action(MouseButton action, std::optional<double> duration) {
    bool sent = false;
    guarded("click", [&] { sent = _hold(Key::button(action), _hold_time(duration)); });
    return sent;
}

bool InputHandler::can_press(const Key& action) const {
    if (!_injector) return false;
    bool pressable = false;
    guarded("can_press", [&] {
        const std::vector<Key> parts = action.parts();
        pressable = !action.is_blank() &&
                    std::all_of(parts.begin(), parts.end(),
                                [&](const Key& part) { return _injector->can_press(part); });
    });
    return pressable;
}

bool InputHandler::can_press(const std::string& action) const {
    return can_press(Key::parse_action(action));
}

bool InputHandler::is_click(const std::string& action) {
    return Key::parse_action(action).is_click();
}

void InputHandler::take_over_held_input(const std::string& folder) {
    if (_injector) take_over_held_input(open_held_input_record(folder));
}

void InputHandler::take_over_held_input(std::unique_ptr<HeldInputRecord> record) {
    if (!_injector || !record) return;
    guarded("take_over_held_input", [&] {
        std::vector<std::string> released = record->release_left_held(*_injector);
        if (released.empty()) return;
        std::string names;
        for (const std::string& name : released) names += (names.empty() ? "" : ", ") + name;
        log_line("[InputHandler] Released what an ended run held: " + names);
    });
    _held_record = std::move(record);
}

nlohmann::ordered_json InputHandler::get_backend_info() const {
    nlohmann::ordered_json info;
    info["backend"] = _backend;
    info["platform"] = PLATFORM_ID;
    info["is_windows"] = is_windows;
    return info;
}

bool InputHandler::_hold(const Key& key, double seconds, const EventFlag* cut) {
    std::lock_guard lock(_press_mutex);
    if (!_send(key, true)) return false;
    // Released on every way out of the hold, so that a key is never left down.
    struct Release {
        InputHandler& handler;
        const Key& key;
        ~Release() {
            guarded("release", [&] { handler._send(key, false); });
        }
    } release{*this, key};
    _wait_hold(seconds, cut);
    return true;
}

void InputHandler::_wait_hold(double seconds, const EventFlag* cut) const {
    const Clock::time_point deadline = Clock::now() + to_clock_duration(seconds);
    const Clock::duration stretch = to_clock_duration(HOLD_STRETCH_SECONDS);
    for (;;) {
        if (_closed || (cut && cut->is_set())) return;
        const Clock::time_point now = Clock::now();
        if (deadline - now <= stretch) break;
        if (cut) {
            cut->wait_until(now + stretch);
        } else {
            precise_sleep_until(now + stretch);
        }
    }
    precise_sleep_until(deadline);
}

// A chord goes down modifiers first, in the order written, and up base first, in reverse, so
// that the receiver sees the base with every modifier held. A key that fails to go down lets
// go of those that went down before it: no modifier stays down.
bool InputHandler::_send(const Key& key, bool down) {
    // A plain key, every press of a common list: no copy of its parts.
    if (key.modifiers().empty()) return _send_one(key, down);
    const std::vector<Key> parts = key.parts();
    if (!down) {
        bool sent = true;
        for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
            sent = _send_one(*part, false) && sent;
        }
        return sent;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (_send_one(parts[i], true)) continue;
        while (i-- > 0) _send_one(parts[i], false);
        return false;
    }
    return true;
}

// The record names a key before its down event and forgets it after its up event, so that a
// run ended between the two leaves it named. A wheel notch leaves nothing down.
bool InputHandler::_send_one(const Key& key, bool down) {
    if (!_injector) return false;
    // Closed for the exit: the process ends before an up event could follow.
    if (down && _closed) return false;
    // A blank name is no key, whatever a backend would make of it.
    if (key.is_blank()) {
        _report_unknown(key);
        return false;
    }
    const bool noted = _held_record && !key.is_wheel();
    const auto kind =
        key.is_click() ? InjectionActivity::Kind::buttons : InjectionActivity::Kind::keys;
    if (down) _activity.going_down(kind);
    if (down && noted) _held_record->note_down(key.press_name(), key.has_button_name());
    bool sent = down ? _injector->press(key) : _injector->release(key);
    if (noted && !(down && sent)) _held_record->note_up(key.press_name(), key.has_button_name());
    if (down) _activity.went_down(kind, sent);
    if (!down) _activity.went_up(kind);
    if (!sent) _report_unknown(key);
    return sent;
}

void InputHandler::_report_unknown(const Key& key) {
    std::string line = std::string("[InputHandler] Unknown ") +
                       (key.has_button_name() ? "button: " : "key: ") +
                       (key.is_blank() ? "(blank)" : key.press_name());
    {
        std::lock_guard lock(_reported_mutex);
        if (!_reported_unknown.insert(line).second) return;
    }
    log_line(line);
}

InputHandler& get_input_handler() {
    static InputHandler instance;
    return instance;
}

}  // namespace dravolin
