#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

#include "app/remote/remote_request.hpp"

class QLocalSocket;

namespace dravolin::app {

// One connection to the running program's local socket, from its first byte to its end: reads
// one request line, hands it on, writes the answer it is given and waits for the asking side to
// close. Whatever else a client does (sends no line, an endless one or junk, never reads, never
// closes) ends the connection at a deadline. Nothing here waits: every step is a signal on the
// GUI thread. The object deletes itself (and its socket) once the connection has ended.
class RemoteConnection : public QObject {
    Q_OBJECT

  public:
    // From the connection to a whole line, and from the answer to the client's close.
    static constexpr int LINE_PATIENCE_MS = 1000;
    static constexpr int CLOSE_PATIENCE_MS = 1000;

    // `on_line`: called once, with the request the line names, or nothing when the line is no
    // request (unknown, too long, not UTF-8); the connection then waits for `answer`.
    using LineHandler = std::function<void(RemoteConnection&, std::optional<RemoteRequest>)>;
    RemoteConnection(QLocalSocket* socket, LineHandler on_line, QObject* parent);
    RemoteConnection(const RemoteConnection&) = delete;
    RemoteConnection& operator=(const RemoteConnection&) = delete;

    void answer(const RemoteAnswer& answer);
    // Whether the line came and the connection waits for its answer.
    bool awaits_answer() const { return _state == State::answering; }
    // At the program's end: gives an answer already written up to `ms` to be read, then ends.
    void finish_within(int ms);

  signals:
    void ended();

  private:
    enum class State { reading, answering, closing, ended };
    void _read();
    void _end();

    QLocalSocket* _socket;  // a child
    LineHandler _on_line;
    QTimer _deadline;
    QByteArray _line;
    State _state = State::reading;
};

}  // namespace dravolin::app
