#include "app/os/instance_folders.hpp"

#include <QCryptographicHash>
#include <QDir>

#include "app/os/win32/process_user.hpp"

namespace dravolin::app {

// Qt's runtime location on Windows is the home folder; the temporary folder is per user too
// (inside the user's profile, which others cannot enter) and is where such files belong there.
FolderChoice runtime_folder() {
    return {QDir::tempPath(), {}};
}

QString private_temp_folder_path() {
    return {};
}

QString private_temp_folder(std::string*) {
    return {};
}

// A named pipe: one name space for the whole machine, so the name carries the user's folder.
QString local_server_name(const QString& folder) {
    QByteArray hash =
        QCryptographicHash::hash(QDir(folder).absolutePath().toUtf8(), QCryptographicHash::Sha256);
    return "dravolin-spammer-" + QString::fromLatin1(hash.toHex().left(16));
}

bool is_running_as_this_user(qint64 pid) {
    return process_is_this_users(static_cast<unsigned long>(pid));
}

}  // namespace dravolin::app
