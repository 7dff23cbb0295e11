#pragma once

#include <QObject>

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
class ExitSignals : public QObject {
    Q_OBJECT

  public:
    explicit ExitSignals(QObject* parent = nullptr);
    ~ExitSignals() override;
    ExitSignals(const ExitSignals&) = delete;
    ExitSignals& operator=(const ExitSignals&) = delete;

    // The close sequence has run; a waiting console handler may let the system go on.
    void finished();

  signals:
    // The program was asked to end. Emitted on the GUI thread; requests that arrive together
    // give one emission.
    void requested();

  private:
    std::unique_ptr<ExitRequests> _requests;
};

}  // namespace dravolin::app
