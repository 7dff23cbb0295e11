/*
 * Delivers state changes in ticket order by making each announcing thread wait for its turn, while
 * a thread-local mark lets a change made inside the listener's call go ahead.
 */
#include "core/engine/announcement_queue.hpp"

#include <algorithm>

namespace dravolin {

namespace {

// The queue whose listener is being told on this thread.
thread_local const AnnouncementQueue* t_telling = nullptr;

}  // namespace

void AnnouncementQueue::announce(std::optional<Change> change, const Teller& tell) {
    if (!change) return;
    bool nested = t_telling == this;
    bool superseded;
    {
        std::unique_lock lock(_turn_mutex);
        if (!nested) _turn_changed.wait(lock, [&] { return _turn == change->ticket; });
        superseded = change->ticket < _told_next;
        _told_next = std::max(_told_next, change->ticket + 1);
    }
    if (!superseded) {
        const AnnouncementQueue* outer = t_telling;
        t_telling = this;
        tell(change->state);
        t_telling = outer;
    }
    _finish_turn(change->ticket);
}

void AnnouncementQueue::_finish_turn(std::uint64_t ticket) {
    {
        std::lock_guard lock(_turn_mutex);
        // If ticket 6 is made while 5 is being told, 6 stays in the set; finishing 5 then moves
        // the turn to 7.
        _finished_early.insert(ticket);
        while (_finished_early.erase(_turn) > 0) _turn += 1;
    }
    _turn_changed.notify_all();
}

}  // namespace dravolin
