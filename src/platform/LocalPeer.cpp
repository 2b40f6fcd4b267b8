/*
 * Finds a folder for local sockets that only this user can use, and checks which user is at the
 * other end of a connection. PrivateSocketFolder tries the runtime folder from the environment,
 * then a per-user folder under /tmp, and both must pass IsPrivateFolder. PeerIsThisUser compares
 * PeerUserId with this process's user.
 */
#include "platform/LocalPeer.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kelvora::platform {

namespace {

// A folder of this user that no one else may enter (not a link to one).
bool IsPrivateFolder(const std::string& folder, std::string* error) {
  struct stat info {};
  // lstat judges a symbolic link as itself, so a link planted in /tmp fails the folder test
  // instead of leading somewhere else.
  if (::lstat(folder.c_str(), &info) != 0) {
    if (error) *error = folder + ": " + std::strerror(errno);
    return false;
  }
  // The 077 mask keeps the group and other permission bits: mode 0755 leaves 055 and is refused,
  // while 0700 leaves 0.
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
    if (error) *error = folder + " is not a folder of this user closed to others";
    return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> PrivateSocketFolder(std::string* error) {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
    if (IsPrivateFolder(runtime, nullptr)) return std::string(runtime);
  }
  const std::string folder = "/tmp/kelvora-" + std::to_string(::getuid());
  // EEXIST is accepted because the check below vets an existing folder, including one that someone
  // else made.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    if (error) *error = folder + ": " + std::strerror(errno);
    return std::nullopt;
  }
  if (!IsPrivateFolder(folder, error)) return std::nullopt;
  return folder;
}

std::optional<unsigned> PeerUserId(int socketFd) {
  struct ucred credentials {};
  socklen_t size = sizeof credentials;
  if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return std::nullopt;
  return static_cast<unsigned>(credentials.uid);
}

bool PeerIsThisUser(int socketFd) {
  const auto peer = PeerUserId(socketFd);
  return peer && *peer == static_cast<unsigned>(::getuid());
}

}  // namespace kelvora::platform
