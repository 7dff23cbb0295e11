#include "app/single_instance.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThread>

#include <algorithm>

#include "app/os/foreground_handoff.hpp"
#include "app/os/instance_folders.hpp"
#include "app/os/peer_user.hpp"
#include "core/log.hpp"

namespace dravolin::app {

namespace {

// A running program may have taken its lock and not yet listen, or have more connections open
// than it takes at once: the asking side tries again, pausing longer each time (from the first
// pause to the longest, with a random share so that a crowd of clients spreads out), until this
// long after its first try.
constexpr int ASK_PATIENCE_MS = 5000;
constexpr int FIRST_PAUSE_MS = 20;
constexpr int LONGEST_PAUSE_MS = 320;
// One connection attempt: a full listen queue holds it up this long at most.
constexpr int CONNECT_PATIENCE_MS = 700;
// From the request to the answer: the program answers a change once the window shows it, and
// a stop waits for the engine's worker to end its press.
constexpr int ANSWER_PATIENCE_MS = 5000;

// The lock's name in a folder; on Linux the socket is beside it.
const QString LOCK_NAME = QStringLiteral("dravolin-spammer.lock");

std::string native(const QString& folder) {
    return QDir::toNativeSeparators(folder).toStdString();
}

void pause_before_asking_again(int& pause_ms, const QDeadlineTimer& patience) {
    const int jittered = pause_ms + QRandomGenerator::global()->bounded(pause_ms + 1);
    QThread::msleep(
        static_cast<unsigned long>(std::clamp<qint64>(patience.remainingTime(), 0, jittered)));
    pause_ms = std::min(pause_ms * 2, LONGEST_PAUSE_MS);
}

}  // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent) : QObject(parent) {
    FolderChoice choice = folder.isEmpty() ? runtime_folder() : FolderChoice{folder, {}};
    _folder = choice.folder;
    _skipped_folders = std::move(choice.skipped);
    _server_name = _folder.isEmpty() ? QString() : local_server_name(_folder);
}

SingleInstance::~SingleInstance() {
    _server.close();
}

bool SingleInstance::claim() {
    for (const std::string& skipped : _skipped_folders)
        log_line("[SpammerApp] Not using " + skipped +
                 "; the lock goes where only this user "
                 "can reach it");
    if (_folder.isEmpty()) {
        log_line(
            "[SpammerApp] No folder of this user's own for the lock; a second start will "
            "not be noticed");
        return true;
    }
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
    if (_lock->tryLock(0) || _take_lock_left_under_own_id() || _take_lock_of_a_stranger())
        return Claim::taken;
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

// Only a run of this user's holds the lock: one that names another user's process was planted
// (the folder is the user's own, so this takes root or a link followed before) and goes.
bool SingleInstance::_take_lock_of_a_stranger() {
    if (_lock->error() != QLockFile::LockFailedError) return false;
    const std::optional<qint64> holder = _lock_holder();
    if (!holder || is_running_as_this_user(*holder)) return false;
    log_line("[SpammerApp] The lock in " + native(_folder) + " names process " +
             std::to_string(*holder) + ", which is not this user's; removing it");
    return QFile::remove(_lock->fileName()) && _lock->tryLock(0);
}

std::optional<qint64> SingleInstance::_lock_holder() const {
    qint64 pid = 0;
    QString host;
    QString application;
    QLockFile lock(QDir(_folder).filePath(LOCK_NAME));
    if (!lock.getLockInfo(&pid, &host, &application) || host != QSysInfo::machineHostName())
        return std::nullopt;
    return pid;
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

// A program that is there but takes no connection now (starting, or a crowd of clients at once)
// is asked again until the patience runs out; one that is not there (no lock, or a lock whose
// process has gone or is not this user's) is not waited for.
SingleInstance::Asked SingleInstance::ask(const RemoteRequest& request) const {
    if (_folder.isEmpty()) return {Asked::Outcome::not_running, {}, {}};
    if (request.kind == RemoteRequest::Kind::show) let_other_process_take_foreground();
    const QDeadlineTimer patience(ASK_PATIENCE_MS);
    int pause_ms = FIRST_PAUSE_MS;
    while (true) {
        Asked asked = _ask_once(request);
        if (asked.outcome == Asked::Outcome::not_running) {
            const std::optional<qint64> holder = _lock_holder();
            if (!holder || !is_running_as_this_user(*holder)) return asked;
            asked.outcome = Asked::Outcome::no_answer;
        } else if (asked.outcome != Asked::Outcome::busy) {
            return asked;
        }
        if (patience.hasExpired()) return asked;
        pause_before_asking_again(pause_ms, patience);
    }
}

// not_running here: nothing took the connection.
SingleInstance::Asked SingleInstance::_ask_once(const RemoteRequest& request) const {
    QLocalSocket socket;
    socket.connectToServer(_server_name);
    if (!socket.waitForConnected(CONNECT_PATIENCE_MS)) return {Asked::Outcome::not_running, {}, {}};
    std::string peer;
    if (!peer_is_this_user(socket, PeerEnd::server, &peer)) {
        socket.abort();
        return {Asked::Outcome::stranger, {}, peer};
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
    const bool closed_by_program = socket.error() == QLocalSocket::PeerClosedError;
    socket.disconnectFromServer();
    // The program reads a request only on a connection it keeps, and answers every one it
    // reads: closed with nothing said, the request was not read (the busy line is lost where the
    // closing side's unread bytes go with the pipe).
    if (answer == QByteArray(RemoteAnswer::BUSY_LINE.data(),
                             static_cast<qsizetype>(RemoteAnswer::BUSY_LINE.size())) ||
        (answer.isEmpty() && closed_by_program))
        return {Asked::Outcome::busy, {}, {}};
    if (!answer.contains('\n')) return {Asked::Outcome::no_answer, {}, {}};
    return {Asked::Outcome::answered, answer.left(answer.indexOf('\n') + 1), {}};
}

SingleInstance::Asked SingleInstance::ask_running_program(const RemoteRequest& request) {
    const SingleInstance usual;
    for (const std::string& skipped : usual._skipped_folders)
        error_line("Not looking in " + skipped + ".");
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
