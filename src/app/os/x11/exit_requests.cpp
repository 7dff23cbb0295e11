#include "app/os/exit_requests.hpp"

#include <QObject>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace dravolin::app {

namespace {

constexpr std::array<int, 3> EXIT_SIGNALS = {SIGINT, SIGTERM, SIGHUP};

// The self-pipe: the handler writes, the notifier on the GUI thread reads.
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[EXIT_SIGNALS.size()];

extern "C" void on_exit_signal(int) {
    int saved = errno;
    char byte = 1;
    // A full pipe already holds a pending request.
    [[maybe_unused]] ssize_t written = write(g_pipe[1], &byte, 1);
    errno = saved;
}

class SignalRequests final : public ExitRequests {
  public:
    SignalRequests(QObject& context, std::function<void()> on_request)
        : _on_request(std::move(on_request)) {
        if (g_pipe[0] != -1) throw std::logic_error("ExitSignals: one instance at a time");
        if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            throw std::runtime_error("ExitSignals: cannot create the signal pipe");
        }
        _notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, &context);
        QObject::connect(_notifier, &QSocketNotifier::activated, _notifier, [this] { _drain(); });
        struct sigaction action = {};
        action.sa_handler = on_exit_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (std::size_t i = 0; i < EXIT_SIGNALS.size(); ++i) {
            sigaction(EXIT_SIGNALS[i], &action, &g_previous[i]);
        }
    }

    ~SignalRequests() override {
        for (std::size_t i = 0; i < EXIT_SIGNALS.size(); ++i) {
            sigaction(EXIT_SIGNALS[i], &g_previous[i], nullptr);
        }
        delete _notifier;
        close(g_pipe[0]);
        close(g_pipe[1]);
        g_pipe[0] = g_pipe[1] = -1;
    }

    SignalRequests(const SignalRequests&) = delete;
    SignalRequests& operator=(const SignalRequests&) = delete;

    void finished() override {}

  private:
    void _drain() {
        char bytes[16];
        bool any = false;
        while (read(g_pipe[0], bytes, sizeof bytes) > 0) any = true;
        if (any) _on_request();
    }

    std::function<void()> _on_request;
    QSocketNotifier* _notifier = nullptr;
};

}  // namespace

std::unique_ptr<ExitRequests> install_exit_requests(QObject& context,
                                                    std::function<void()> on_request) {
    return std::make_unique<SignalRequests>(context, std::move(on_request));
}

}  // namespace dravolin::app
