#include "gui/exit_signals.hpp"

#include <QMetaObject>
#include <QSocketNotifier>

#ifdef _WIN32
#include <windows.h>

#include <condition_variable>
#include <mutex>
#else
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#endif

namespace dravolin::gui {

#ifdef _WIN32

namespace {

// Shared with the console handler, which runs on a thread the system creates.
struct ConsoleState {
    std::mutex mutex;
    std::condition_variable changed;
    ExitSignals* target = nullptr;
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
    std::unique_lock lock(state.mutex);
    if (state.target == nullptr) return FALSE;
    ExitSignals* target = state.target;
    QMetaObject::invokeMethod(
        target, [target] { emit target->requested(); }, Qt::QueuedConnection);
    state.changed.wait_for(lock, FINISH_WAIT, [&] { return state.finished; });
    return TRUE;
}

}  // namespace

ExitSignals::ExitSignals(QObject* parent) : QObject(parent) {
    {
        std::lock_guard lock(console_state().mutex);
        console_state().target = this;
        console_state().finished = false;
    }
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

ExitSignals::~ExitSignals() {
    SetConsoleCtrlHandler(on_console_event, FALSE);
    finished();
    std::lock_guard lock(console_state().mutex);
    console_state().target = nullptr;
}

void ExitSignals::finished() {
    {
        std::lock_guard lock(console_state().mutex);
        console_state().finished = true;
    }
    console_state().changed.notify_all();
}

void ExitSignals::_drain() {}

#else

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

}  // namespace

ExitSignals::ExitSignals(QObject* parent) : QObject(parent) {
    if (g_pipe[0] != -1) throw std::logic_error("ExitSignals: one instance at a time");
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("ExitSignals: cannot create the signal pipe");
    }
    _notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, &ExitSignals::_drain);
    struct sigaction action = {};
    action.sa_handler = on_exit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < EXIT_SIGNALS.size(); ++i) {
        sigaction(EXIT_SIGNALS[i], &action, &g_previous[i]);
    }
}

ExitSignals::~ExitSignals() {
    for (std::size_t i = 0; i < EXIT_SIGNALS.size(); ++i) {
        sigaction(EXIT_SIGNALS[i], &g_previous[i], nullptr);
    }
    delete _notifier;
    close(g_pipe[0]);
    close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void ExitSignals::finished() {}

void ExitSignals::_drain() {
    char bytes[16];
    bool any = false;
    while (read(g_pipe[0], bytes, sizeof bytes) > 0) any = true;
    if (any) emit requested();
}

#endif

}  // namespace dravolin::gui
