#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/engine/precise_sleep.hpp"
#include "core/keys/listed_key.hpp"

namespace dravolin {

// When each key was last pressed, by its text, for the keys pressed only every so often. Kept
// for the engine's life: neither a pause nor a new run presses such a key early, and a changed
// interval counts from the last press.
class KeyIntervals {
  public:
    struct Pass {
        std::vector<ListedKey> due;                 // in the order given
        std::optional<Clock::time_point> next_due;  // the earliest of those left waiting
    };

    // The keys a pass presses: those without an interval, and those whose interval has run
    // since their last press (at once for one never pressed).
    Pass plan(const std::vector<ListedKey>& keys, Clock::time_point now) const;
    void pressed(const std::string& text, Clock::time_point when);

  private:
    std::map<std::string, Clock::time_point> _last_pressed;
};

}  // namespace dravolin
