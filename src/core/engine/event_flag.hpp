#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace dravolin {

// A flag that threads set, clear and wait on: a waiter wakes as soon as the flag is set.
class EventFlag {
  public:
    void set();
    void clear();
    bool is_set() const;
    void wait() const;
    // false when the time ran out with the flag still clear.
    bool wait_for(double seconds) const;
    bool wait_until(std::chrono::steady_clock::time_point deadline) const;

  private:
    mutable std::mutex _mutex;
    mutable std::condition_variable _changed;
    bool _set = false;
};

}  // namespace dravolin
