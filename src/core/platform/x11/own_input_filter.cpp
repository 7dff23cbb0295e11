#include "core/platform/x11/own_input_filter.hpp"

#include <cstdint>

#include "core/platform/x11/injected_events.hpp"

namespace dravolin::x11 {

namespace {

// Listeners read an event within milliseconds of each other; older answers are dropped.
constexpr std::uint32_t KEEP_MS = 5000;

// Server time is 32-bit milliseconds and wraps.
bool older_than(unsigned long then, unsigned long now, std::uint32_t ms) {
    auto age = static_cast<std::uint32_t>(now - then);
    return age > ms && age < 0x80000000u;
}

}  // namespace

// Never destroyed: listener threads use it while the process exits.
OwnInputFilter& OwnInputFilter::instance() {
    static OwnInputFilter& filter = *new OwnInputFilter;
    return filter;
}

bool OwnInputFilter::Reader::is_own(const Event& event) {
    if (event.time != _time) {
        _time = event.time;
        _seen_this_ms.clear();
    }
    unsigned occurrence = _seen_this_ms[event]++;
    return instance()._verdict(event, occurrence);
}

bool OwnInputFilter::_verdict(const Event& event, unsigned occurrence) {
    std::lock_guard lock(_mutex);
    while (!_arrival.empty() && older_than(_arrival.front().event.time, event.time, KEEP_MS)) {
        _verdicts.erase(_arrival.front());
        _arrival.pop_front();
    }
    Seen seen{event, occurrence};
    auto it = _verdicts.find(seen);
    if (it != _verdicts.end()) return it->second;
    bool own = consume_injected(event.is_button, event.detail, event.press);
    _verdicts.emplace(seen, own);
    _arrival.push_back(seen);
    return own;
}

}  // namespace dravolin::x11
