#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/AtomicFile.h"

namespace kelvora::platform {

namespace {

// flock locks belong to the open file description, so two threads of one process with
// their own descriptors already exclude each other; the mutex keeps the wait in-process
// cheap and covers file systems where flock is emulated.
std::mutex& ProcessMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

std::filesystem::path FileLock::LockFileFor(const std::filesystem::path& file) {
  std::filesystem::path target;
  if (!ResolveSaveTarget(file, target)) target = file;
  target += ".lock";
  return target;
}

FileLock::FileLock(const std::filesystem::path& file) : threads_(ProcessMutex()) {
  const std::filesystem::path lockFile = LockFileFor(file);
  fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd_ < 0) {
    error_ = "cannot lock " + file.string() + " (" + lockFile.string() + "): " + std::strerror(errno);
    return;
  }
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    error_ = "cannot lock " + file.string() + ": " + std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
    return;
  }
}

FileLock::~FileLock() {
  // Closing releases the lock; the lock file stays, so every process locks the same inode.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace kelvora::platform
