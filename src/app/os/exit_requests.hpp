#pragma once

#include <functional>
#include <memory>

class QObject;

namespace dravolin::app {

// The system's requests to end the program, while installed. Linux: SIGINT, SIGTERM and SIGHUP.
// Windows: console close, Ctrl+C, Ctrl+Break, log-off and shut-down, whose handler thread waits
// until `finished` is called, since the system ends the process when it returns. One at a time;
// destroying it restores the previous handling.
class ExitRequests {
  public:
    virtual ~ExitRequests() = default;

    // The close sequence has run; a waiting handler may let the system go on.
    virtual void finished() = 0;
};

// Installs the handlers. Each request calls `on_request` on the thread of `context` (the GUI
// thread), never in the handler itself; requests that arrive together may give one call. Each
// also calls `on_arrival` at once on a thread of the handlers' own, which a busy GUI thread does
// not hold up; it may block (the handling of that request waits for it) and may end the process.
std::unique_ptr<ExitRequests> install_exit_requests(QObject& context,
                                                    std::function<void()> on_request,
                                                    std::function<void()> on_arrival);

}  // namespace dravolin::app
