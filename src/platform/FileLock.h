#pragma once
// Advisory lock shared by every process that rewrites a settings file: an exclusive
// flock on "NAME.lock" beside the file (beside the target of a symbolic link), held for
// the whole read-modify-write. Other programs on the machine that follow the same
// convention are kept out as well. Threads of one process are serialised too.
#include <filesystem>
#include <mutex>
#include <string>

namespace kelvora::platform {

class FileLock {
 public:
  // Blocks until the lock is held, or fails (ok() false, reason in error()) when the
  // lock file cannot be created or locked.
  explicit FileLock(const std::filesystem::path& file);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool ok() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }

  static std::filesystem::path LockFileFor(const std::filesystem::path& file);

 private:
  std::unique_lock<std::mutex> threads_;
  int fd_ = -1;
  std::string error_;
};

}  // namespace kelvora::platform
