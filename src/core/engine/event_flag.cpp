/*
 * Keeps one flag under a mutex and wakes its waiters through a condition variable. The flag stays
 * set until cleared, so a wait begun after set returns at once.
 */
#include "core/engine/event_flag.hpp"

#include <chrono>

namespace dravolin {

void EventFlag::set() {
    {
        std::lock_guard lock(_mutex);
        _set = true;
    }
    _changed.notify_all();
}

void EventFlag::clear() {
    std::lock_guard lock(_mutex);
    _set = false;
}

bool EventFlag::is_set() const {
    std::lock_guard lock(_mutex);
    return _set;
}

void EventFlag::wait() const {
    std::unique_lock lock(_mutex);
    _changed.wait(lock, [this] { return _set; });
}

bool EventFlag::wait_for(double seconds) const {
    std::unique_lock lock(_mutex);
    // The result is the flag's state at the end, so zero seconds merely tests it.
    return _changed.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return _set; });
}

bool EventFlag::wait_until(std::chrono::steady_clock::time_point deadline) const {
    std::unique_lock lock(_mutex);
    return _changed.wait_until(lock, deadline, [this] { return _set; });
}

}  // namespace dravolin
