#include "app/os/peer_user.hpp"

#include <QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace dravolin::app {

// Either end asks the same: the kernel recorded the peer's credentials at connect and listen.
bool peer_is_this_user(const QLocalSocket& socket, PeerEnd, std::string* who) {
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    const auto fd = static_cast<int>(socket.socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
        if (who) *who = "a user that cannot be read";
        return false;
    }
    if (who) *who = "user " + std::to_string(credentials.uid);
    return credentials.uid == ::geteuid();
}

}  // namespace dravolin::app
