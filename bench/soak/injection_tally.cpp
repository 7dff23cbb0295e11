/*
 * Sorts every press and release into one of two maps of open downs, ordinary ones by is_button and
 * detail, marked-held ones by keycode, and turns a release into counters and a hold length. Events
 * come in through add() alone. A release removes its down, so the queries taking `now` can add
 * what is still open to what was counted at release without counting a hold twice.
 */
#include "injection_tally.hpp"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace dravolin::soak {

namespace {

// Server time is 32-bit milliseconds and wraps; negative when `to` is the earlier.
long elapsed_ms(unsigned long from, unsigned long to) {
    // The difference is taken modulo 2^32 and read as signed: from 4294967290 to 5 gives 11, the
    // reverse -11.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(to - from));
}

std::string describe(bool is_button, unsigned detail) {
    return (is_button ? "button " : "keycode ") + std::to_string(detail);
}

}  // namespace

void InjectionTally::add(const Event& event) {
    const Key key{event.is_button, event.detail};
    // A key counts as held while its down is open in _held_since, even if set_held() has dropped
    // it meanwhile. One pressed before it was marked has its down in _down_since, so its release
    // goes through _release().
    const bool held = !event.is_button &&
                      (_held.count(event.detail) != 0 || _held_since.count(event.detail) != 0);
    if (!event.press) {
        if (held && _held_since.count(event.detail)) return _release_held(event.detail, event.time);
        _release(key, event.time);
        return;
    }
    if (held) {
        ++_held_presses;
        // A repeated down keeps the first time, so the hold is measured from there.
        if (!_held_since.emplace(event.detail, event.time).second) ++_out_of_order;
        return;
    }
    ++_presses;
    if (event.is_button && event.detail >= 4 && event.detail <= 7) ++_wheel_notches;
    if (!_down_since.emplace(key, event.time).second) ++_out_of_order;
}

void InjectionTally::release_due(unsigned long time) {
    if (_dues.empty() || elapsed_ms(_dues.back(), time) > 0) _dues.push_back(time);
}

std::optional<unsigned long> InjectionTally::_due_after(unsigned long since) const {
    std::optional<unsigned long> first;
    // Walks back from the newest moment, so the last one taken is the earliest not before `since`:
    // with dues 100, 500 and 900 and a down at 400, it takes 900, then 500, and stops at 100.
    for (auto due = _dues.rbegin(); due != _dues.rend() && elapsed_ms(since, *due) >= 0; ++due)
        first = *due;
    return first;
}

void InjectionTally::_release_held(unsigned keycode, unsigned long time) {
    const auto due = _due_after(_held_since[keycode]);
    _held_since.erase(keycode);
    if (due && elapsed_ms(*due, time) > UNMATCHED_MS) ++_late_held;
}

long InjectionTally::held_down_ms(unsigned keycode, unsigned long now) const {
    const auto down = _held_since.find(keycode);
    return down == _held_since.end() ? 0 : elapsed_ms(down->second, now);
}

long InjectionTally::held_faults_at(unsigned long now) const {
    long count = _late_held;
    for (const auto& [keycode, since] : _held_since) {
        const auto due = _due_after(since);
        count += due && elapsed_ms(*due, now) > UNMATCHED_MS;
    }
    return count;
}

long InjectionTally::modifier_faults_at(unsigned long now) const {
    long count = _late_modifiers;
    for (const auto& [key, since] : _down_since)
        count +=
            !key.first && _modifiers.count(key.second) && elapsed_ms(since, now) > UNMATCHED_MS;
    return count;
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
    // A negative length goes into bucket 0, and 2500 ms into bucket 1000.
    ++_hold_counts[static_cast<std::size_t>(std::clamp(held, 0L, UNMATCHED_MS))];
    if (held > LATE_MS) ++_late_holds;
    if (held > STUCK_MS) ++_stuck_holds;
    if (!key.first && _modifiers.count(key.second) && held > UNMATCHED_MS) ++_late_modifiers;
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

long InjectionTally::hold_percentile_ms(double percent) const {
    const long total = std::accumulate(_hold_counts.begin(), _hold_counts.end(), 0L);
    long below = 0;
    for (std::size_t ms = 0; ms < _hold_counts.size(); ++ms) {
        below += _hold_counts[ms];
        // With three holds of 10 ms and one of 30, percent 75 gives 10 (300 >= 300) and percent 90
        // gives 30 (300 < 360, then 400 >= 360).
        if (total > 0 && below * 100.0 >= total * percent) return static_cast<long>(ms);
    }
    return 0;
}

}  // namespace dravolin::soak
