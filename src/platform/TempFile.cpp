/*
 * Creates temporary files and folders through mkstemps and mkdtemp, which replace six X characters
 * in a writable copy of the name template and create the entry exclusively; TemporaryFolder
 * supplies the folder that callers pass in.
 */
#include "platform/TempFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace kelvora::platform {

std::string TemporaryFolder() {
  if (const char* dir = std::getenv("TMPDIR"); dir && *dir) {
    struct stat st {};
    if (::stat(dir, &st) == 0 && S_ISDIR(st.st_mode)) {
      std::string folder = dir;
      while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
      return folder;
    }
  }
  return "/tmp";
}

std::optional<std::string> WriteNewTemporaryFile(const std::string& folder, std::string_view prefix,
                                                 std::string_view suffix, std::string_view bytes) {
  std::string name = folder + "/" + std::string(prefix) + "XXXXXX" + std::string(suffix);
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  // The suffix length tells mkstemps where the six X characters end; afterwards the buffer holds
  // the name actually created.
  const int fd = ::mkstemps(buffer.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return std::nullopt;
  name.assign(buffer.data());
  bool ok = true;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A write interrupted by a signal is retried, a short write loops for the rest, and a zero or
    // any other error stops the loop.
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(name.c_str());
    return std::nullopt;
  }
  return name;
}

std::optional<std::string> MakeTemporaryFolder(const std::string& folder, std::string_view prefix) {
  std::string name = folder + "/" + std::string(prefix) + "XXXXXX";
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  if (!::mkdtemp(buffer.data())) return std::nullopt;
  return std::string(buffer.data());
}

}  // namespace kelvora::platform
