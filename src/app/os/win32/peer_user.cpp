#include "app/os/peer_user.hpp"

#include <QLocalSocket>

#include <windows.h>

#include "app/os/win32/process_user.hpp"

namespace dravolin::app {

// QLocalSocket's descriptor on Windows is the pipe's handle; the pipe tells both ends' process
// ids to either end.
bool peer_is_this_user(const QLocalSocket& socket, PeerEnd peer, std::string* who) {
    auto pipe = reinterpret_cast<HANDLE>(socket.socketDescriptor());
    ULONG pid = 0;
    const BOOL known = peer == PeerEnd::server ? GetNamedPipeServerProcessId(pipe, &pid)
                                               : GetNamedPipeClientProcessId(pipe, &pid);
    if (!known) {
        if (who) *who = "a user that cannot be read";
        return false;
    }
    std::string user;
    const bool same = process_is_this_users(pid, &user);
    if (who) *who = "user " + user;
    return same;
}

}  // namespace dravolin::app
