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

void KeyCapture::start(std::vector<ScreenArea> ignored) {
    std::lock_guard lock(_mutex);
    _waiting = true;
    _ignored = std::move(ignored);
}

bool KeyCapture::cancel() {
    std::lock_guard lock(_mutex);
    _ignored.clear();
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
    if (at && std::any_of(_ignored.begin(), _ignored.end(), [&](const ScreenArea& area) {
            return area.contains(at->first, at->second);
        })) {
        return Outcome::ignored;
    }
    _waiting = false;
    _ignored.clear();
    return Outcome::taken;
}

}  // namespace dravolin
