#pragma once
// Local sockets that only this user can reach: the folder they live in, and the user at
// the other end of a connection. A name in a shared folder such as /tmp could be taken
// by another user first, who would then receive what this user's programs send.
#include <optional>
#include <string>

namespace kelvora::platform {

// $XDG_RUNTIME_DIR when it is a folder of this user with no access for others; else
// "/tmp/kelvora-UID", created with mode 0700 and accepted only when it is a real folder
// of this user that no one else may enter. Nothing (with the reason) when neither is.
std::optional<std::string> PrivateSocketFolder(std::string* error = nullptr);

// The user id of the process at the other end of a connected local socket.
std::optional<unsigned> PeerUserId(int socketFd);

// True when the peer of `socketFd` runs as this process's user.
bool PeerIsThisUser(int socketFd);

}  // namespace kelvora::platform
