#include "app/os/instance_folders.hpp"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace dravolin::app {

// $XDG_RUNTIME_DIR: per user, private, emptied at log-out. Qt falls back to a private folder of
// its own when the session has none, and gives nothing when it cannot make one either.
QString runtime_folder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = private_temp_folder();
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

// The user's id in its name.
QString private_temp_folder_path() {
    return QDir(QDir::tempPath()).filePath("dravolin-spammer-" + QString::number(::geteuid()));
}

QString private_temp_folder() {
    const uid_t user = ::geteuid();
    const QString folder = private_temp_folder_path();
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return {};
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != user ||
        (info.st_mode & 077) != 0) {
        return {};
    }
    return folder;
}

// A socket file beside the lock, in the user's private folder.
QString local_server_name(const QString& folder) {
    return QDir(folder).filePath("dravolin-spammer.socket");
}

}  // namespace dravolin::app
