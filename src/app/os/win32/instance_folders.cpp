#include "app/os/instance_folders.hpp"

#include <QCryptographicHash>
#include <QDir>

namespace dravolin::app {

// Qt's runtime location on Windows is the home folder; the temporary folder is per user too and
// is where such files belong there.
QString runtime_folder() {
    return QDir::tempPath();
}

QString private_temp_folder_path() {
    return {};
}

QString private_temp_folder() {
    return {};
}

// A named pipe: one name space for the whole machine, so the name carries the user's folder.
QString local_server_name(const QString& folder) {
    QByteArray hash =
        QCryptographicHash::hash(QDir(folder).absolutePath().toUtf8(), QCryptographicHash::Sha256);
    return "dravolin-spammer-" + QString::fromLatin1(hash.toHex().left(16));
}

}  // namespace dravolin::app
