#include "app/single_instance.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QSysInfo>
#include <QThread>

#include "app/os/foreground_handoff.hpp"
#include "app/os/instance_folders.hpp"
#include "core/log.hpp"

namespace dravolin::app {

namespace {

// A running program may have taken its lock and not yet listen: a later start asks again for
// this long.
constexpr int ASK_PATIENCE_MS = 700;
// From the request to the answer: the program answers a change once the window shows it, and
// a stop waits for the engine's worker to end its press.
constexpr int ANSWER_PATIENCE_MS = 5000;

// The lock's name in a folder; on Linux the socket is beside it.
const QString LOCK_NAME = QStringLiteral("dravolin-spammer.lock");

std::string native(const QString& folder) {
    return QDir::toNativeSeparators(folder).toStdString();
}

}  // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent),
      _folder(folder.isEmpty() ? runtime_folder() : folder),
      _server_name(local_server_name(_folder)) {}

SingleInstance::~SingleInstance() {
    _server.close();
}

bool SingleInstance::claim() {
    Claim claim = _claim_in(_folder);
    if (claim == Claim::cannot_write) {
        const QString fallback = private_temp_folder();
        if (!fallback.isEmpty() && fallback != _folder) {
            log_line("[SpammerApp] Cannot write the lock in " + native(_folder) + "; using " +
                     native(fallback));
            claim = _claim_in(fallback);
        }
    }
    switch (claim) {
        case Claim::taken:
            _listen();
            return true;
        case Claim::held_by_another:
            return false;
        case Claim::cannot_write:
            break;
    }
    log_line("[SpammerApp] Cannot write the lock in " + native(_folder) +
             "; a second start will not be noticed");
    return true;
}

bool SingleInstance::holds_lock() const {
    return _lock && _lock->isLocked();
}

SingleInstance::Claim SingleInstance::_claim_in(const QString& folder) {
    _folder = folder;
    _server_name = local_server_name(folder);
    _lock = std::make_unique<QLockFile>(QDir(folder).filePath(LOCK_NAME));
    // The lock of a running program never ages into a stale one; a dead holder's lock is stale
    // at once.
    _lock->setStaleLockTime(0);
    if (_lock->tryLock(0) || _take_lock_left_under_own_id()) return Claim::taken;
    if (_lock->error() == QLockFile::LockFailedError) return Claim::held_by_another;
    return Claim::cannot_write;
}

bool SingleInstance::_take_lock_left_under_own_id() {
    qint64 pid = 0;
    QString host;
    QString application;
    if (_lock->error() != QLockFile::LockFailedError ||
        !_lock->getLockInfo(&pid, &host, &application))
        return false;
    if (pid != QCoreApplication::applicationPid() || host != QSysInfo::machineHostName())
        return false;
    return _lock->removeStaleLockFile() && _lock->tryLock(0);
}

void SingleInstance::_listen() {
    // Holding the lock, this is the only program that may own the name: a socket left by a
    // crashed run goes.
    QLocalServer::removeServer(_server_name);
    _server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!_server.listen(_server_name)) {
        log_line("[SpammerApp] Cannot listen for later starts: " +
                 _server.errorString().toStdString());
    }
}

int SingleInstance::defer_to_running() const {
    if (ask(RemoteRequest{RemoteRequest::Kind::show, {}}).outcome == Asked::Outcome::answered) {
        log_line("[SpammerApp] Already running; showing its window");
    } else {
        log_line("[SpammerApp] Already running; its window did not answer");
    }
    return 0;
}

SingleInstance::Asked SingleInstance::ask(const RemoteRequest& request) const {
    if (request.kind == RemoteRequest::Kind::show) let_other_process_take_foreground();
    // Without a lock there is no program to wait for.
    const bool locked = QDir(_folder).exists(LOCK_NAME);
    QDeadlineTimer patience(locked ? ASK_PATIENCE_MS : 0);
    QLocalSocket socket;
    while (true) {
        socket.connectToServer(_server_name);
        if (socket.waitForConnected(ASK_PATIENCE_MS)) break;
        if (patience.hasExpired()) return {Asked::Outcome::not_running, {}};
        QThread::msleep(50);
    }
    socket.write(request.to_line());
    QDeadlineTimer deadline(ANSWER_PATIENCE_MS);
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() < RemoteRequest::LINE_LIMIT) {
        if (socket.bytesAvailable() == 0 &&
            !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            break;
        answer += socket.read(RemoteRequest::LINE_LIMIT);
    }
    socket.disconnectFromServer();
    if (!answer.contains('\n')) return {Asked::Outcome::no_answer, {}};
    return {Asked::Outcome::answered, answer.left(answer.indexOf('\n') + 1)};
}

SingleInstance::Asked SingleInstance::ask_running_program(const RemoteRequest& request) {
    const SingleInstance usual;
    const Asked asked = usual.ask(request);
    const QString fallback = private_temp_folder_path();
    if (asked.outcome != Asked::Outcome::not_running || fallback.isEmpty() ||
        fallback == usual.folder() || !QDir(fallback).exists(LOCK_NAME) ||
        private_temp_folder().isEmpty()) {
        return asked;
    }
    return SingleInstance(fallback).ask(request);
}

}  // namespace dravolin::app
