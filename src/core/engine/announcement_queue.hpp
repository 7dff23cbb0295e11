#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>

#include "core/engine/spammer_state.hpp"

namespace dravolin {

// Tells an engine's state changes to its listener in the order they were made, although they
// are made under the engine's lock on different threads and told without it (the worker's
// PAUSED must not overtake the RUNNING of the start that came before it). Invariants:
// 1. A change takes its ticket (`make`) under the owner's lock, where the state changes, so
//    ticket order is the order of the changes.
// 2. `announce` runs with no lock of the owner held: the listener may start and stop the engine.
// 3. `announce` waits until every older ticket has been told, so the listener hears the changes
//    in their order even though different threads tell them.
// 4. A change made from inside the listener's own call is told at once, since waiting for its
//    turn would wait for the very call it runs in; every older ticket still waiting is then out
//    of date and is skipped when its turn comes, so the last word the listener hears is the
//    state the engine is in.
// 5. Every ticket finishes its turn, told or skipped, so no later one waits forever; tickets
//    finished out of turn wait until the turn reaches them.
class AnnouncementQueue {
  public:
    struct Change {
        SpammerState state;
        std::uint64_t ticket;
    };
    using Teller = std::function<void(SpammerState)>;

    // Under the owner's lock: the change's place in line.
    Change make(SpammerState state) { return {state, _next_ticket++}; }
    // Without the owner's lock: waits for the change's turn, then calls `tell` on this thread
    // (unless a nested change has made it old news). Nothing for no change.
    void announce(std::optional<Change> change, const Teller& tell);

  private:
    void _finish_turn(std::uint64_t ticket);

    std::uint64_t _next_ticket = 0;  // the owner's lock
    std::mutex _turn_mutex;
    std::condition_variable _turn_changed;
    std::uint64_t _turn = 0;
    std::set<std::uint64_t> _finished_early;  // tickets announced out of turn, from a listener
    std::uint64_t _told_next = 0;             // one past the latest ticket told
};

}  // namespace dravolin
