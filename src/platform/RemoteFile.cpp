#include "platform/RemoteFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicFile.h"

namespace kelvora::platform {

RemoteFileStatus StatRemoteFile(const std::string& path) {
  RemoteFileStatus status;
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return status;
  status.kind = S_ISREG(st.st_mode) ? RemoteFileKind::Regular : RemoteFileKind::NotRegular;
  status.modified = std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
  status.size = st.st_size;
  return status;
}

std::optional<std::string> ReadRemoteCommandLine(const std::string& path) {
  // Non-blocking, so a FIFO put in the file's place between the stat and the open does
  // not wait for a writer; the fstat below then refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  char buffer[kRemoteLineMax];
  std::size_t have = 0;
  bool failed = false;
  while (have < sizeof buffer) {
    const ssize_t n = ::read(fd, buffer + have, sizeof buffer - have);
    if (n < 0) {
      failed = true;
      break;
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (failed) return std::nullopt;
  std::string line(buffer, have);
  const auto end = line.find('\n');
  if (end != std::string::npos) {
    line.resize(end + 1);
    // Written on Windows the line ends in CR LF; the text-mode read there sees LF only.
    if (end > 0 && line[end - 1] == '\r') line.erase(end - 1, 1);
  }
  return line;
}

bool WriteRemoteStatus(const std::string& path, const std::string& reply) {
  // A whole-file replacement: a supervisor polling the status file never reads it half
  // written.
  return platform::WriteFileAtomically(path, std::string_view(reply));
}

}  // namespace kelvora::platform
