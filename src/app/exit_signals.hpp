#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace dravolin::app {

class ExitRequests;

// Turns the operating system's requests to end the program into one Qt signal on the GUI
// thread, so that the window's close sequence (engine stopped, keys released, listeners
// stopped) runs on every way out. Linux: SIGINT, SIGTERM and SIGHUP, whose handler only writes
// a byte to a pipe that a QSocketNotifier watches. Windows: console close, Ctrl+C, Ctrl+Break,
// log-off and shut-down through SetConsoleCtrlHandler; the handler thread waits until
// `finished` is called, since the system ends the process when it returns. One instance at a
// time; it restores the previous handling when destroyed.
//
// A request is also followed off the GUI thread: when the close sequence has not finished
// FORCED_EXIT_AFTER after it (the GUI thread busy with something long, or stuck), the program
// releases what it holds (`release_held`) and ends with status 0 there and then.
class ExitSignals : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds FORCED_EXIT_AFTER{850};

    // `release_held`: called before a forced end, on another thread than the GUI's; by default
    // the process-wide input handler ends its press in progress and sends no further one.
    explicit ExitSignals(QObject* parent = nullptr, std::function<void()> release_held = {});
    ~ExitSignals() override;
    ExitSignals(const ExitSignals&) = delete;
    ExitSignals& operator=(const ExitSignals&) = delete;

    // The close sequence has run; a waiting console handler may let the system go on, and no
    // forced end follows.
    void finished();

  signals:
    // The program was asked to end. Emitted on the GUI thread; requests that arrive together
    // give one emission.
    void requested();

  private:
    struct Deadline;
    std::shared_ptr<Deadline> _deadline;  // shared with the thread a request arrives on
    std::unique_ptr<ExitRequests> _requests;
};

}  // namespace dravolin::app
