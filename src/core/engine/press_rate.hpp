#pragma once

#include <deque>

#include "core/engine/precise_sleep.hpp"

namespace dravolin {

// The presses per second a run reaches: those of the last few seconds, or of the run so far
// when it is younger.
class PressRate {
  public:
    void restart(Clock::time_point run_start);
    void pressed(Clock::time_point when);
    double per_second(Clock::time_point now) const;

  private:
    void _forget_before(Clock::time_point moment);

    Clock::time_point _run_start;
    std::deque<Clock::time_point> _recent;
};

}  // namespace dravolin
