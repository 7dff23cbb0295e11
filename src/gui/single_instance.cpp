#include "gui/single_instance.hpp"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QWidget>
#ifdef _WIN32
#include <QtGui/private/qguiapplication_p.h>
#include <QGuiApplication>
#endif

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "core/log.hpp"
#include "core/platform/foreground_handoff.hpp"
#include "gui/app.hpp"

namespace dravolin::gui {

namespace {

// A later start gives up asking after this long; it ends within a second in any case.
constexpr int ASK_PATIENCE_MS = 700;

// A folder of the user's own in the temporary folder, for when the runtime folder cannot be
// written: the user's id in its name, mode 0700, and refused when someone else owns it or may
// write in it (anyone may make a folder of that name there). Empty when there is no such folder;
// always on Windows, whose runtime folder is already the temporary one.
QString fallback_folder() {
#ifdef _WIN32
    return {};
#else
    const uid_t user = ::geteuid();
    const QString folder =
        QDir(QDir::tempPath()).filePath("dravolin-spammer-" + QString::number(user));
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return {};
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != user ||
        (info.st_mode & 077) != 0) {
        return {};
    }
    return folder;
#endif
}

QString default_folder() {
#ifdef _WIN32
    // Qt's runtime location on Windows is the home folder; the temporary folder is per user too
    // and is where such files belong there.
    return QDir::tempPath();
#else
    // $XDG_RUNTIME_DIR: per user, private, emptied at log-out. Qt falls back to a private folder
    // of its own when the session has none, and gives nothing when it cannot make one either.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = fallback_folder();
    return folder.isEmpty() ? QDir::tempPath() : folder;
#endif
}

std::string native(const QString& folder) {
    return QDir::toNativeSeparators(folder).toStdString();
}

QString server_name(const QString& folder) {
#ifdef _WIN32
    // A named pipe: one name space for the whole machine, so the name carries the user's folder.
    QByteArray hash =
        QCryptographicHash::hash(QDir(folder).absolutePath().toUtf8(), QCryptographicHash::Sha256);
    return "dravolin-spammer-" + QString::fromLatin1(hash.toHex().left(16));
#else
    // A socket file beside the lock, in the user's private folder.
    return QDir(folder).filePath("dravolin-spammer.socket");
#endif
}

}  // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent),
      _folder(folder.isEmpty() ? default_folder() : folder),
      _server_name(server_name(_folder)) {
    connect(&_server, &QLocalServer::newConnection, this, &SingleInstance::_on_new_connection);
}

SingleInstance::~SingleInstance() {
    _server.close();
}

bool SingleInstance::claim() {
    Claim claim = _claim_in(_folder);
    if (claim == Claim::cannot_write) {
        const QString fallback = fallback_folder();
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
    _server_name = server_name(folder);
    _lock = std::make_unique<QLockFile>(QDir(folder).filePath("dravolin-spammer.lock"));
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

// Any connection is a request: there is nothing else to ask.
void SingleInstance::_on_new_connection() {
    while (QLocalSocket* socket = _server.nextPendingConnection()) {
        socket->disconnectFromServer();
        socket->deleteLater();
        emit show_requested();
    }
}

bool SingleInstance::_ask_running_to_show() const {
    let_other_process_take_foreground();
    QDeadlineTimer deadline(ASK_PATIENCE_MS);
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(_server_name);
        if (socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
            socket.disconnectFromServer();
            return true;
        }
        // The running program may have taken its lock and not yet be listening.
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);
    }
}

int SingleInstance::defer_to_running() const {
    if (_ask_running_to_show()) {
        log_line("[SpammerApp] Already running; showing its window");
    } else {
        log_line("[SpammerApp] Already running; its window did not answer");
    }
    return 0;
}

void SingleInstance::show_on_request(SpammerApp& window) {
#ifdef _WIN32
    // Windows lets a program in the background only flash its task bar button; here the user has
    // asked for the window by starting the program again, so it takes the front (Qt attaches to
    // the foreground thread's input for this).
    using QNativeInterface::Private::QWindowsApplication;
    if (auto* windows = qGuiApp->nativeInterface<QWindowsApplication>()) {
        windows->setWindowActivationBehavior(QWindowsApplication::AlwaysActivateWindow);
    }
#endif
    connect(this, &SingleInstance::show_requested, &window, [&window] { window.show_window(); });
}

}  // namespace dravolin::gui
