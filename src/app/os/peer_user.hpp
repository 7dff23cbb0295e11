#pragma once

#include <string>

class QLocalSocket;

namespace dravolin::app {

// The other end of a connected local socket: the running program's (for a client) or a client's
// (for the program).
enum class PeerEnd { server, client };

// Whether the process at `peer`'s end of `socket` runs as this user. Linux: the credentials of
// the socket's peer (SO_PEERCRED); Windows: the user of the pipe's server or client process.
// `who` receives the peer's user as a line can name it ("user 1001"), when given.
bool peer_is_this_user(const QLocalSocket& socket, PeerEnd peer, std::string* who = nullptr);

}  // namespace dravolin::app
