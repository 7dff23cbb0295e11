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

void KeyCapture::start(std::vector<ScreenArea> ignored, std::vector<ScreenArea> give_up) {
    std::lock_guard lock(_mutex);
    _waiting = true;
    _ignored = std::move(ignored);
    _give_up = std::move(give_up);
}

bool KeyCapture::cancel() {
    std::lock_guard lock(_mutex);
    _ignored.clear();
    _give_up.clear();
    return std::exchange(_waiting, false);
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
    if (clicks_in(_ignored)) return Outcome::ignored;
    const bool gives_up = press.key == escape_key() || clicks_in(_give_up);
    _waiting = false;
    _ignored.clear();
    _give_up.clear();
    return gives_up ? Outcome::given_up : Outcome::taken;
}

const Key& escape_key() {
    static const Key escape = Key::from_report(SpecialKey::esc);
    return escape;
}

}  // namespace dravolin
