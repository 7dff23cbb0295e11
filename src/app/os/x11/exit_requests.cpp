/*
 * Turns SIGINT, SIGTERM and SIGHUP into two ordinary callbacks. The signal handler only writes a
 * byte to each of two pipes. One wakes a notifier in the Qt event loop, which calls `on_request`;
 * the other wakes a separate thread, which calls `on_arrival` even while the event loop is busy.
 * The pipes and the previous signal actions are globals because a handler gets no context pointer,
 * so one instance may exist at a time.
 */
#include "app/os/exit_requests.hpp"

#include <QObject>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <thread>

#include "core/guarded.hpp"

namespace dravolin::app {

namespace {

constexpr std::array<int, 3> EXIT_SIGNALS = {SIGINT, SIGTERM, SIGHUP};

// The self-pipes: the handler writes to both; the notifier on the GUI thread reads the first,
// the arrival thread the second.
int g_pipe[2] = {-1, -1};
int g_arrival_pipe[2] = {-1, -1};
struct sigaction g_previous[EXIT_SIGNALS.size()];

constexpr char SIGNALLED = 1;
constexpr char STOPPING = 0;

// Runs in the middle of whatever the thread was doing, so it keeps to async-signal-safe calls and
// restores errno, which the interrupted code may be about to read.
extern "C" void on_exit_signal(int) {
    int saved = errno;
    // A full pipe already holds a pending request.
    [[maybe_unused]] ssize_t written = write(g_pipe[1], &SIGNALLED, 1);
    written = write(g_arrival_pipe[1], &SIGNALLED, 1);
    errno = saved;
}

// Both ends close on exec; the handler's end never blocks, the arrival thread's end does.
void make_pipe(int (&ends)[2], bool reader_waits) {
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("ExitSignals: cannot create the signal pipe");
    }
    // Clears the flag on the read end alone, so that the thread sleeps in read() instead of
    // spinning.
    if (reader_waits) fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) & ~O_NONBLOCK);
}

class SignalRequests final : public ExitRequests {
  public:
    SignalRequests(QObject& context, std::function<void()> on_request,
                   std::function<void()> on_arrival)
        : _on_request(std::move(on_request)) {
        // -1 marks the pipes as free; the destructor puts it back, so a later instance can be
        // made.
        if (g_pipe[0] != -1) throw std::logic_error("ExitSignals: one instance at a time");
        make_pipe(g_pipe, false);
        make_pipe(g_arrival_pipe, true);
        _arrival_thread = std::thread([on_arrival = std::move(on_arrival)] {
            char byte = STOPPING;
            while (true) {
                const ssize_t count = read(g_arrival_pipe[0], &byte, 1);
                if (count < 0 && errno == EINTR) continue;
                if (count <= 0 || byte == STOPPING) return;
                log_failure("[SpammerApp] Exit request: ", on_arrival);
            }
        });
        // The notifier is a child of `context` and the destructor deletes it too, so `context`
        // must outlive this object.
        _notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, &context);
        QObject::connect(_notifier, &QSocketNotifier::activated, _notifier, [this] { _drain(); });
        // The handlers go in last: from here on a signal may arrive, and both pipes and their
        // readers are ready.
        struct sigaction action = {};
        action.sa_handler = on_exit_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (std::size_t i = 0; i < EXIT_SIGNALS.size(); ++i) {
            sigaction(EXIT_SIGNALS[i], &action, &g_previous[i]);
        }
    }

    ~SignalRequests() override {
        // The old actions return first, so no new signal reaches the handler while its pipes are
        // being taken down.
        for (std::size_t i = 0; i < EXIT_SIGNALS.size(); ++i) {
            sigaction(EXIT_SIGNALS[i], &g_previous[i], nullptr);
        }
        delete _notifier;
        // The stop byte queues behind signals already written, so those still get their
        // `on_arrival`. The join must precede the closing, as the thread reads from this pipe
        // until then.
        [[maybe_unused]] ssize_t written = write(g_arrival_pipe[1], &STOPPING, 1);
        _arrival_thread.join();
        for (int* ends : {g_pipe, g_arrival_pipe}) {
            close(ends[0]);
            close(ends[1]);
            ends[0] = ends[1] = -1;
        }
    }

    SignalRequests(const SignalRequests&) = delete;
    SignalRequests& operator=(const SignalRequests&) = delete;

    void finished() override {}

  private:
    // Empties the pipe before the call, so signals that piled up make one request. With 20 bytes
    // waiting, the reads return 16, 4 and then -1, and `_on_request` runs once.
    void _drain() {
        char bytes[16];
        bool any = false;
        while (read(g_pipe[0], bytes, sizeof bytes) > 0) any = true;
        if (any) _on_request();
    }

    std::function<void()> _on_request;
    QSocketNotifier* _notifier = nullptr;
    std::thread _arrival_thread;
};

}  // namespace

std::unique_ptr<ExitRequests> install_exit_requests(QObject& context,
                                                    std::function<void()> on_request,
                                                    std::function<void()> on_arrival) {
    return std::make_unique<SignalRequests>(context, std::move(on_request), std::move(on_arrival));
}

}  // namespace dravolin::app
