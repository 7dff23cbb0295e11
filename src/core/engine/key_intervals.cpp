#include "core/engine/key_intervals.hpp"

#include <algorithm>

namespace dravolin {

KeyIntervals::Pass KeyIntervals::plan(const std::vector<ListedKey>& keys,
                                      Clock::time_point now) const {
    Pass pass;
    for (const ListedKey& key : keys) {
        auto last = key.interval ? _last_pressed.find(key.text) : _last_pressed.end();
        if (last != _last_pressed.end()) {
            Clock::time_point due = last->second + to_clock_duration(*key.interval);
            if (now < due) {
                pass.next_due = pass.next_due ? std::min(*pass.next_due, due) : due;
                continue;
            }
        }
        pass.due.push_back(key);
    }
    return pass;
}

void KeyIntervals::pressed(const std::string& text, Clock::time_point when) {
    _last_pressed[text] = when;
}

}  // namespace dravolin
