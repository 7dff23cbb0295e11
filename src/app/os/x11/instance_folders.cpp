#include "app/os/instance_folders.hpp"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

namespace dravolin::app {

namespace {

// Why `folder` is no private folder of this user's, or nothing when it is. lstat: a link to the
// user's own folder, planted by someone else, is still someone else's name.
std::optional<std::string> private_folder_problem(const QString& folder) {
    struct stat info {};
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return std::string(std::strerror(errno));
    if (S_ISLNK(info.st_mode)) return std::string("a link");
    if (!S_ISDIR(info.st_mode)) return std::string("not a folder");
    if (info.st_uid != ::geteuid()) return "owned by user " + std::to_string(info.st_uid);
    if ((info.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        return std::string("others may enter it (mode ") + mode + ")";
    }
    return std::nullopt;
}

}  // namespace

// $XDG_RUNTIME_DIR: per user, private, emptied at log-out. Without it Qt names a folder of its
// own in the temporary folder, which anyone may have made first.
FolderChoice runtime_folder() {
    FolderChoice choice;
    std::vector<QString> candidates;
    const QString session_folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!session_folder.isEmpty()) candidates.push_back(session_folder);
    const QString qt_folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!qt_folder.isEmpty() && qt_folder != session_folder) candidates.push_back(qt_folder);
    for (const QString& candidate : candidates) {
        const auto problem = private_folder_problem(candidate);
        if (!problem) {
            choice.folder = candidate;
            return choice;
        }
        choice.skipped.push_back(QDir::toNativeSeparators(candidate).toStdString() + ": " +
                                 *problem);
    }
    std::string why_not;
    choice.folder = private_temp_folder(&why_not);
    if (choice.folder.isEmpty()) {
        choice.skipped.push_back(
            QDir::toNativeSeparators(private_temp_folder_path()).toStdString() + ": " + why_not);
    }
    return choice;
}

// The user's id in its name.
QString private_temp_folder_path() {
    return QDir(QDir::tempPath()).filePath("dravolin-spammer-" + QString::number(::geteuid()));
}

QString private_temp_folder(std::string* why_not) {
    const QString folder = private_temp_folder_path();
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
        if (why_not) *why_not = std::strerror(errno);
        return {};
    }
    if (auto problem = private_folder_problem(folder)) {
        if (why_not) *why_not = *problem;
        return {};
    }
    return folder;
}

// A socket file beside the lock, in the user's private folder.
QString local_server_name(const QString& folder) {
    return QDir(folder).filePath("dravolin-spammer.socket");
}

// The effective user of /proc/PID/status: the owner of /proc/PID itself turns to root for a
// process that changed its user.
bool is_running_as_this_user(qint64 pid) {
    if (pid <= 0) return false;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string field;
    while (status >> field) {
        if (field != "Uid:") continue;
        unsigned long real = 0;
        unsigned long effective = 0;
        return static_cast<bool>(status >> real >> effective) && effective == ::geteuid();
    }
    return false;
}

}  // namespace dravolin::app
