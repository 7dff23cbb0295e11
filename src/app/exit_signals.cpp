#include "app/exit_signals.hpp"

#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "app/os/exit_requests.hpp"
#include "core/engine/input_handler.hpp"
#include "core/log.hpp"

namespace dravolin::app {

// The forced end's wait: from a request's arrival until the close sequence has finished.
struct ExitSignals::Deadline {
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    std::function<void()> release_held;

    // On the thread the request arrived on: returns once the close sequence has run, or ends
    // the process when it has not in time.
    void wait_or_end() {
        {
            std::unique_lock lock(mutex);
            if (changed.wait_for(lock, FORCED_EXIT_AFTER, [this] { return finished; })) return;
        }
        log_line(
            "[SpammerApp] The window did not close in time; releasing what is held and "
            "ending now");
        release_held();
        std::_Exit(0);
    }

    void finish() {
        {
            std::lock_guard lock(mutex);
            finished = true;
        }
        changed.notify_all();
    }
};

ExitSignals::ExitSignals(QObject* parent, std::function<void()> release_held)
    : QObject(parent), _deadline(std::make_shared<Deadline>()) {
    _deadline->release_held =
        release_held ? std::move(release_held) : [] { get_input_handler().close_for_exit(); };
    _requests = install_exit_requests(
        *this, [this] { emit requested(); }, [deadline = _deadline] { deadline->wait_or_end(); });
}

// A request's thread may still wait: it returns once told, before the handlers go.
ExitSignals::~ExitSignals() {
    _deadline->finish();
}

void ExitSignals::finished() {
    _deadline->finish();
    _requests->finished();
}

}  // namespace dravolin::app
