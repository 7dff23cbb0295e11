/*
 * Keeps one process-wide, mutex-guarded queue of injected inputs: recording appends an entry, and
 * consuming removes the oldest one equal in kind, detail and direction, after both have pruned
 * stale entries.
 */
#include "core/platform/x11/injected_events.hpp"

#include <chrono>
#include <deque>
#include <mutex>

namespace dravolin::x11 {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto MAX_AGE = std::chrono::seconds(1);
constexpr std::size_t MAX_ENTRIES = 1024;

struct Entry {
    bool is_button;
    unsigned detail;
    bool press;
    Clock::time_point when;
};

struct Log {
    std::mutex mutex;
    std::deque<Entry> entries;

    // The caller must hold the mutex. Entries are appended roughly in time order, so checking the
    // front is enough; pruning precedes the append, so the queue peaks at 1025.
    void drop_old(Clock::time_point now) {
        while (!entries.empty() &&
               (now - entries.front().when > MAX_AGE || entries.size() > MAX_ENTRIES)) {
            entries.pop_front();
        }
    }
};

// Never destroyed: the engine's worker and the listeners use it while the process exits.
Log& log() {
    static Log& instance = *new Log;
    return instance;
}

}  // namespace

void record_injected(bool is_button, unsigned detail, bool press) {
    Log& l = log();
    auto now = Clock::now();
    std::lock_guard lock(l.mutex);
    l.drop_old(now);
    l.entries.push_back({is_button, detail, press, now});
}

bool consume_injected(bool is_button, unsigned detail, bool press) {
    Log& l = log();
    std::lock_guard lock(l.mutex);
    l.drop_old(Clock::now());
    // Non-matching entries are passed over and kept; after two identical presses, the first lookup
    // leaves one for the second.
    for (auto it = l.entries.begin(); it != l.entries.end(); ++it) {
        if (it->is_button == is_button && it->detail == detail && it->press == press) {
            l.entries.erase(it);
            return true;
        }
    }
    return false;
}

}  // namespace dravolin::x11
