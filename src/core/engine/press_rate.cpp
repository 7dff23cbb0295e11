#include "core/engine/press_rate.hpp"

#include <algorithm>
#include <chrono>

namespace dravolin {

namespace {

constexpr auto WINDOW = std::chrono::seconds(3);
// A run's first press alone is no rate: the figure is spread over at least this long.
constexpr auto SHORTEST_SPAN = std::chrono::milliseconds(500);

}  // namespace

void PressRate::restart(Clock::time_point run_start) {
    _run_start = run_start;
    _recent.clear();
}

void PressRate::pressed(Clock::time_point when) {
    _recent.push_back(when);
    _forget_before(when - WINDOW);
}

double PressRate::per_second(Clock::time_point now) const {
    Clock::time_point from = std::max(_run_start, now - WINDOW);
    auto counted = std::count_if(_recent.begin(), _recent.end(),
                                 [&](Clock::time_point when) { return when >= from; });
    auto span = std::max<Clock::duration>(now - from, SHORTEST_SPAN);
    return static_cast<double>(counted) / std::chrono::duration<double>(span).count();
}

void PressRate::_forget_before(Clock::time_point moment) {
    while (!_recent.empty() && _recent.front() < moment) _recent.pop_front();
}

}  // namespace dravolin
