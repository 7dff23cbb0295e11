#include "injection_tally.hpp"

#include <cstdint>

namespace dravolin::soak {

namespace {

// Server time is 32-bit milliseconds and wraps; negative when `to` is the earlier.
long elapsed_ms(unsigned long from, unsigned long to) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(to - from));
}

std::string describe(bool is_button, unsigned detail) {
    return (is_button ? "button " : "keycode ") + std::to_string(detail);
}

}  // namespace

void InjectionTally::add(const Event& event) {
    const Key key{event.is_button, event.detail};
    if (!event.press) {
        _release(key, event.time);
        return;
    }
    ++_presses;
    if (!_down_since.emplace(key, event.time).second) ++_out_of_order;
}

void InjectionTally::_release(const Key& key, unsigned long time) {
    auto down = _down_since.find(key);
    if (down == _down_since.end()) {
        ++_out_of_order;
        return;
    }
    const long held = elapsed_ms(down->second, time);
    _down_since.erase(down);
    _last_hold_ms = held;
    if (held > STUCK_MS) ++_stuck_holds;
    if (held > _longest_hold_ms) {
        _longest_hold_ms = held;
        _longest_what = describe(key.first, key.second);
    }
}

long InjectionTally::unmatched_downs_at(unsigned long now) const {
    long count = 0;
    for (const auto& [key, since] : _down_since) count += elapsed_ms(since, now) > UNMATCHED_MS;
    return count;
}

long InjectionTally::oldest_down_ms(unsigned long now) const {
    long oldest = 0;
    for (const auto& [key, since] : _down_since) oldest = std::max(oldest, elapsed_ms(since, now));
    return oldest;
}

}  // namespace dravolin::soak
