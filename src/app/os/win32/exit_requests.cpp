/*
 * Turns Windows console events into a queued call on the context's thread and holds the system's
 * handler thread until the close sequence is done. The handler is a plain function without a user
 * pointer, so it reaches the installed object's callbacks through one process-wide state under a
 * mutex. Installing fills that state, finishing wakes the waiting handlers, and destruction
 * empties it.
 */
#include "app/os/exit_requests.hpp"

#include <QMetaObject>
#include <QObject>

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace dravolin::app {

namespace {

// Shared with the console handler, which runs on a thread the system creates.
struct ConsoleState {
    std::mutex mutex;
    std::condition_variable changed;
    QObject* context = nullptr;
    std::function<void()> on_request;
    std::function<void()> on_arrival;
    bool finished = false;
};

ConsoleState& console_state() {
    static ConsoleState* state = new ConsoleState;  // never destroyed: a late handler may run
    return *state;
}

// The system gives a console close about five seconds before it ends the process.
constexpr auto FINISH_WAIT = std::chrono::milliseconds(4500);

BOOL WINAPI on_console_event(DWORD) {
    ConsoleState& state = console_state();
    std::function<void()> on_arrival;
    {
        std::lock_guard lock(state.mutex);
        // With nothing installed, FALSE passes the event on to the next handler, in the end the
        // system's default.
        if (state.context == nullptr) return FALSE;
        // Posted under the lock: the destructor clears the context under the same lock, so the
        // pointer cannot be withdrawn between the check and the post.
        QMetaObject::invokeMethod(state.context, state.on_request, Qt::QueuedConnection);
        on_arrival = state.on_arrival;
    }
    // Unlocked: it waits for `finished`, which takes the lock.
    if (on_arrival) on_arrival();
    std::unique_lock lock(state.mutex);
    // The flag is tested before waiting, so a finish that came during on_arrival returns at once.
    state.changed.wait_for(lock, FINISH_WAIT, [&] { return state.finished; });
    return TRUE;
}

class ConsoleRequests final : public ExitRequests {
  public:
    ConsoleRequests(QObject& context, std::function<void()> on_request,
                    std::function<void()> on_arrival) {
        {
            std::lock_guard lock(console_state().mutex);
            console_state().context = &context;
            console_state().on_request = std::move(on_request);
            console_state().on_arrival = std::move(on_arrival);
            console_state().finished = false;
        }
        // Registered last, so an event finds the state complete and the finished flag of an
        // earlier instance reset.
        SetConsoleCtrlHandler(on_console_event, TRUE);
    }

    ~ConsoleRequests() override {
        // Unregistered first, so no new event starts; then waiting handlers are released, and last
        // the callbacks are dropped.
        SetConsoleCtrlHandler(on_console_event, FALSE);
        finished();
        std::lock_guard lock(console_state().mutex);
        console_state().context = nullptr;
        console_state().on_request = nullptr;
        console_state().on_arrival = nullptr;
    }

    ConsoleRequests(const ConsoleRequests&) = delete;
    ConsoleRequests& operator=(const ConsoleRequests&) = delete;

    void finished() override {
        {
            std::lock_guard lock(console_state().mutex);
            console_state().finished = true;
        }
        console_state().changed.notify_all();
    }
};

}  // namespace

std::unique_ptr<ExitRequests> install_exit_requests(QObject& context,
                                                    std::function<void()> on_request,
                                                    std::function<void()> on_arrival) {
    return std::make_unique<ConsoleRequests>(context, std::move(on_request), std::move(on_arrival));
}

}  // namespace dravolin::app
