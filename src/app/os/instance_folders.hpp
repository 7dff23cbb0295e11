#pragma once

#include <QString>
#include <QtGlobal>

#include <string>
#include <vector>

namespace dravolin::app {

// Where the single-instance lock and the local socket beside it go, and who holds them.

// A folder for the lock, and the candidates passed over on the way to it, each with why.
struct FolderChoice {
    QString folder;                    // empty when no candidate would do
    std::vector<std::string> skipped;  // "/tmp/runtime-ann: owned by user 1001"
};

// The per-user runtime folder. Linux: the first of $XDG_RUNTIME_DIR, Qt's runtime location and
// the private folder below that the user owns and no one else may enter (checked without
// following a link: anyone may make a folder or a link of the expected name in a shared
// temporary folder first). Windows: %TEMP%, which is the user's own.
FolderChoice runtime_folder();

// The path of a folder of the user's own in the temporary folder, for when the runtime folder
// cannot be written, whether it exists or not. Empty on Windows, whose runtime folder is already
// the temporary one.
QString private_temp_folder_path();

// That folder, made with mode 0700 when missing, and refused when someone else owns it or may
// enter it. Empty when there is no such folder; `why_not` then says why, when given.
QString private_temp_folder(std::string* why_not = nullptr);

// The name a running program listens under for the lock in `folder`.
QString local_server_name(const QString& folder);

// Whether the process `pid` of this machine runs, as this user. A lock naming a process of
// another user was not made by a run of this user's.
bool is_running_as_this_user(qint64 pid);

}  // namespace dravolin::app
