#pragma once

#include <QString>

namespace dravolin::app {

// Where the single-instance lock and the local socket beside it go.

// The per-user runtime folder: $XDG_RUNTIME_DIR on Linux (else the private folder below, else
// the temporary folder), %TEMP% on Windows.
QString runtime_folder();

// The path of a folder of the user's own in the temporary folder, for when the runtime folder
// cannot be written, whether it exists or not. Empty on Windows, whose runtime folder is already
// the temporary one.
QString private_temp_folder_path();

// That folder, made with mode 0700 when missing, and refused when someone else owns it or may
// write in it (anyone may make a folder of that name there). Empty when there is no such folder.
QString private_temp_folder();

// The name a running program listens under for the lock in `folder`.
QString local_server_name(const QString& folder);

}  // namespace dravolin::app
