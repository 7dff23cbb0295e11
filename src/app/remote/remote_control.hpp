#pragma once

#include <optional>

#include <QObject>

#include "app/remote/remote_request.hpp"

class QLocalServer;

namespace dravolin::gui {
class Session;
}

namespace dravolin::app {

class RemoteConnection;

// The running program's side of its local socket: carries out the requests of a later start and
// of the command line through the session, as the window's buttons do, and answers each with the
// status line that results. Everything runs on the GUI thread and nothing waits there: a request
// that starts or stops spamming is answered once the session shows the engine's new state, which
// the engine's worker posts. A client that misbehaves costs one connection's slot until its
// deadline; beyond MAX_CONNECTIONS at once, new connections are told the busy line and closed
// unread, and the client asks again. A connection from another user's process is refused.
class RemoteControl : public QObject {
    Q_OBJECT

  public:
    static constexpr int MAX_CONNECTIONS = 16;
    // An answer after a change waits until the status line has stood still this long: a run
    // just started pauses a moment later when no target window is in front. It waits no longer
    // than SETTLE_LIMIT_MS in all.
    static constexpr int SETTLED_AFTER_MS = 200;
    static constexpr int SETTLE_LIMIT_MS = 1000;

    RemoteControl(QLocalServer& server, gui::Session& session);
    // After the event loop: an answer already written (to "quit") is given a moment to be read.
    ~RemoteControl() override;
    RemoteControl(const RemoteControl&) = delete;
    RemoteControl& operator=(const RemoteControl&) = delete;

  private:
    void _accept();
    void _on_line(RemoteConnection& connection, std::optional<RemoteRequest> request);
    // Carries the request out; the answer, or nothing when it waits for the state to settle.
    std::optional<RemoteAnswer> _carry_out(const RemoteRequest& request);
    void _answer_when_settled(RemoteConnection& connection);
    RemoteAnswer _status() const;

    QLocalServer& _server;
    gui::Session& _session;
    int _connections = 0;
};

}  // namespace dravolin::app
