#include "app/remote/remote_control.hpp"

#include <string>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include "app/os/peer_user.hpp"
#include "app/remote/remote_connection.hpp"
#include "core/guarded.hpp"
#include "core/log.hpp"
#include "gui/os/window_activation.hpp"
#include "gui/session.hpp"

namespace dravolin::app {

namespace {

using Kind = RemoteRequest::Kind;

// How long the program, once its window has closed, lets the client of "quit" read its answer.
constexpr int LAST_ANSWER_MS = 500;

const std::string NOT_A_REQUEST =
    "not a request; one line of show, start, stop, toggle, status, profile NAME or quit";
const std::string BUSY = "the window is asking a question; answer it first";
// By the time it is read, the close sequence has run: nothing is pressed or held any more.
const std::string CLOSED = "Status: Stopped (program closed)";

}  // namespace

RemoteControl::RemoteControl(QLocalServer& server, gui::Session& session)
    : _server(server), _session(session) {
    // The user asks for the window by starting the program again: it takes the front.
    gui::let_window_take_front_on_request();
    connect(&_server, &QLocalServer::newConnection, this, &RemoteControl::_accept);
}

RemoteControl::~RemoteControl() {
    disconnect(&_server, nullptr, this, nullptr);
    QDeadlineTimer deadline(LAST_ANSWER_MS);
    for (RemoteConnection* connection : findChildren<RemoteConnection*>()) {
        connection->finish_within(static_cast<int>(deadline.remainingTime()));
    }
}

void RemoteControl::_accept() {
    while (QLocalSocket* socket = _server.nextPendingConnection()) {
        std::string peer;
        if (!peer_is_this_user(*socket, PeerEnd::client, &peer)) {
            log_line("[SpammerApp] Refused a connection from " + peer + ": not this user");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (_connections >= MAX_CONNECTIONS) {
            // Unread: the client may send the request again.
            socket->write(RemoteAnswer::BUSY_LINE.data(),
                          static_cast<qint64>(RemoteAnswer::BUSY_LINE.size()));
            socket->flush();
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++_connections;
        auto* connection = new RemoteConnection(
            socket,
            [this](RemoteConnection& from, std::optional<RemoteRequest> request) {
                _on_line(from, std::move(request));
            },
            this);
        connect(connection, &RemoteConnection::ended, this, [this] { --_connections; });
    }
}

void RemoteControl::_on_line(RemoteConnection& connection, std::optional<RemoteRequest> request) {
    if (!request) return connection.answer({false, NOT_A_REQUEST});
    std::optional<RemoteAnswer> answer;
    if (auto failure = failure_of([&] { answer = _carry_out(*request); })) {
        log_line("[SpammerApp] Error: " + *failure);
        answer = RemoteAnswer{false, *failure};
    }
    if (answer) return connection.answer(*answer);
    _answer_when_settled(connection);
}

std::optional<RemoteAnswer> RemoteControl::_carry_out(const RemoteRequest& request) {
    switch (request.kind) {
        case Kind::show:
            _session.show_window();
            return _status();
        case Kind::status:
            return _status();
        case Kind::quit:
            // The close box's path without its question: stop, release everything, end the
            // event loop.
            _session.end();
            return RemoteAnswer{true, CLOSED};
        case Kind::start:
            _session.start();
            break;
        case Kind::stop:
            _session.stop();
            break;
        case Kind::toggle:
            _session.toggle();
            break;
        case Kind::profile:
            // A profile flow waits for the answer to that question; another profile shown
            // underneath it would leave the flow acting on the wrong one.
            if (QApplication::activeModalWidget() != nullptr) return RemoteAnswer{false, BUSY};
            if (auto reason = _session.show_profile(request.profile)) {
                return RemoteAnswer{false, *reason};
            }
            break;
    }
    return std::nullopt;
}

void RemoteControl::_answer_when_settled(RemoteConnection& connection) {
    // Owned by the connection: a client that hangs up takes its wait with it.
    auto* still = new QTimer(&connection);
    still->setSingleShot(true);
    QElapsedTimer waited;
    waited.start();
    connect(&_session, &gui::Session::status_changed, still, [still, waited] {
        if (!waited.hasExpired(SETTLE_LIMIT_MS)) still->start(SETTLED_AFTER_MS);
    });
    connect(still, &QTimer::timeout, &connection, [this, &connection, still, waited] {
        // The engine's own post of its new state may still be on its way.
        if (!_session.shows_engine_state() && !waited.hasExpired(SETTLE_LIMIT_MS))
            return still->start(SETTLED_AFTER_MS);
        connection.answer(_status());
    });
    still->start(SETTLED_AFTER_MS);
}

RemoteAnswer RemoteControl::_status() const {
    return {true, gui::status_line(_session.status())};
}

}  // namespace dravolin::app
