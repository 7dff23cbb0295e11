/*
 * Turns listener events into one captured key or chord. start() opens a capture; offer() and
 * offer_release() then feed it presses and releases until one of them, or cancel(), ends it
 * through _end(). The public methods of KeyCapture lock _mutex for their whole run, so listener
 * threads cannot interleave inside a state change. The result outlives the capture in _taken,
 * where taken_key() reads it.
 */
#include "core/input/key_capture.hpp"

#include <algorithm>

namespace dravolin {

ListenerPress ListenerPress::of_key(const ListenerKey& key) {
    return {key, Key::from_report(key), std::nullopt};
}

ListenerPress ListenerPress::of_button(int x, int y, MouseButton button) {
    const bool clicks = button == MouseButton::left;
    return {button, Key::button(button), clicks ? std::optional(std::pair(x, y)) : std::nullopt};
}

ListenerPress ListenerPress::of_wheel(MouseWheel wheel) {
    return {wheel, Key::wheel(wheel), std::nullopt};
}

namespace {

// The modifiers as a chord names them: without their sides, each once.
std::vector<SpecialKey> chord_modifiers(const std::vector<SpecialKey>& held) {
    std::vector<SpecialKey> modifiers;
    for (SpecialKey key : held) {
        const SpecialKey modifier = unsided_modifier(key);
        // Both sides fold into one entry at the place of the first: shift_l, ctrl_l, shift_r gives
        // shift, ctrl.
        if (std::find(modifiers.begin(), modifiers.end(), modifier) == modifiers.end()) {
            modifiers.push_back(modifier);
        }
    }
    return modifiers;
}

}  // namespace

void KeyCapture::start(std::vector<ScreenArea> ignored, std::vector<ScreenArea> give_up) {
    std::lock_guard lock(_mutex);
    // A start during a waiting capture drops its areas and modifiers; _taken keeps the earlier
    // key.
    _end();
    _waiting = true;
    _ignored = std::move(ignored);
    _give_up = std::move(give_up);
}

bool KeyCapture::cancel() {
    std::lock_guard lock(_mutex);
    const bool waited = _waiting;
    _end();
    return waited;
}

void KeyCapture::_end() {
    _waiting = false;
    _ignored.clear();
    _give_up.clear();
    _modifiers.clear();
    _lone_modifier = false;
}

bool KeyCapture::is_waiting() const {
    std::lock_guard lock(_mutex);
    return _waiting;
}

KeyCapture::Outcome KeyCapture::offer(const ListenerPress& press) {
    std::lock_guard lock(_mutex);
    if (!_waiting) return Outcome::idle;
    const auto& at = press.clicks_at;
    const auto clicks_in = [&](const std::vector<ScreenArea>& areas) {
        return at && std::any_of(areas.begin(), areas.end(), [&](const ScreenArea& area) {
                   return area.contains(at->first, at->second);
               });
    };
    // Tested before the give-up areas, so a click inside both leaves the capture waiting.
    if (clicks_in(_ignored)) return Outcome::ignored;
    if (press.key == escape_key() || clicks_in(_give_up)) {
        _end();
        return Outcome::given_up;
    }
    if (press.key.is_modifier()) {
        const SpecialKey modifier = std::get<SpecialKey>(press.key.value());
        // A held modifier's auto-repeat changes nothing.
        if (std::find(_modifiers.begin(), _modifiers.end(), modifier) == _modifiers.end()) {
            // A second modifier clears the flag. After ctrl down, shift down and shift up,
            // releasing ctrl takes nothing.
            _lone_modifier = _modifiers.empty();
            _modifiers.push_back(modifier);
        }
        return Outcome::held;
    }
    // Built before _end() clears the modifiers. With none held, Key::chord() returns the plain
    // key.
    _taken = Key::chord(chord_modifiers(_modifiers), press.key);
    _end();
    return Outcome::taken;
}

KeyCapture::Outcome KeyCapture::offer_release(const ListenerKey& released) {
    std::lock_guard lock(_mutex);
    const auto* special = std::get_if<SpecialKey>(&released);
    if (!_waiting || special == nullptr) return Outcome::idle;
    auto held = std::find(_modifiers.begin(), _modifiers.end(), *special);
    // A modifier held before the capture started is no part of it.
    if (held == _modifiers.end()) return Outcome::idle;
    if (_lone_modifier) {
        // Keeps the side, unlike a chord: shift_l alone is taken as shift_l.
        _taken = Key::from_report(*special);
        _end();
        return Outcome::taken;
    }
    _modifiers.erase(held);
    return Outcome::idle;
}

std::optional<Key> KeyCapture::taken_key() const {
    std::lock_guard lock(_mutex);
    return _taken;
}

const Key& escape_key() {
    static const Key escape = Key::from_report(SpecialKey::esc);
    return escape;
}

}  // namespace dravolin
