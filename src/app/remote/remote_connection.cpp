#include "app/remote/remote_connection.hpp"

#include <utility>

#include <QDeadlineTimer>
#include <QLocalSocket>

namespace dravolin::app {

RemoteConnection::RemoteConnection(QLocalSocket* socket, LineHandler on_line, QObject* parent)
    : QObject(parent), _socket(socket), _on_line(std::move(on_line)) {
    _socket->setParent(this);
    // Qt reads no further ahead than this: a client that sends a megabyte of junk makes the
    // program hold one line's worth, and the rest waits in the system until the connection ends.
    _socket->setReadBufferSize(RemoteRequest::LINE_LIMIT);
    _deadline.setSingleShot(true);
    connect(&_deadline, &QTimer::timeout, this, &RemoteConnection::_end);
    connect(_socket, &QLocalSocket::readyRead, this, &RemoteConnection::_read);
    connect(_socket, &QLocalSocket::disconnected, this, [this] {
        // A client that wrote its line and hung up at once still gets its request carried out.
        _read();
        if (_state != State::answering) _end();
    });
    _deadline.start(LINE_PATIENCE_MS);
    // The line may have come with the connection; the handler is called once the owner has
    // taken this object in.
    QMetaObject::invokeMethod(this, &RemoteConnection::_read, Qt::QueuedConnection);
}

void RemoteConnection::_read() {
    if (_state != State::reading) return;
    while (_line.size() < RemoteRequest::LINE_LIMIT && _socket->bytesAvailable() > 0) {
        _line += _socket->read(RemoteRequest::LINE_LIMIT - _line.size());
    }
    const qsizetype end = _line.indexOf('\n');
    if (end < 0 && _line.size() < RemoteRequest::LINE_LIMIT) return;
    _state = State::answering;
    _deadline.stop();
    _on_line(*this, end < 0 ? std::nullopt : RemoteRequest::from_line(_line.left(end)));
}

void RemoteConnection::answer(const RemoteAnswer& answer) {
    if (_state != State::answering) return;
    if (_socket->state() != QLocalSocket::ConnectedState) return _end();
    _state = State::closing;
    _socket->write(answer.to_line());
    _socket->flush();
    // The client closes once it has read the answer.
    _deadline.start(CLOSE_PATIENCE_MS);
}

void RemoteConnection::finish_within(int ms) {
    if (_state != State::closing || _socket->state() != QLocalSocket::ConnectedState) return;
    QDeadlineTimer deadline(ms);
    if (_socket->bytesToWrite() > 0)
        _socket->waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
    _socket->waitForDisconnected(static_cast<int>(deadline.remainingTime()));
}

void RemoteConnection::_end() {
    if (_state == State::ended) return;
    _state = State::ended;
    _deadline.stop();
    _socket->abort();
    emit ended();
    deleteLater();
}

}  // namespace dravolin::app
