/*
 * Wraps a descriptor that OpenInputFile opens and checks, and reads it in order. The object owns
 * the descriptor and closes it on destruction; copying is deleted, so it is closed only once.
 */
#include "platform/SequentialFile.h"

#include <cerrno>

#include <unistd.h>

#include "platform/AtomicFile.h"

namespace kelvora::platform {

std::unique_ptr<SequentialFile> SequentialFile::Open(const std::filesystem::path& file, std::string* error,
                                                     std::uintmax_t maxBytes) {
  ReadResult result = ReadResult::Failed;
  off_t size = 0;
  const int fd = OpenInputFile(file, error, maxBytes, result, size);
  if (fd < 0) return nullptr;
  // The constructor is private, so make_unique cannot reach it.
  return std::unique_ptr<SequentialFile>(new SequentialFile(fd, static_cast<std::uintmax_t>(size)));
}

SequentialFile::~SequentialFile() { ::close(fd_); }

std::size_t SequentialFile::Read(std::span<std::uint8_t> into) {
  std::size_t total = 0;
  // Loops over short reads, so a short total means end of file or an error.
  while (total < into.size()) {
    const ssize_t n = ::read(fd_, into.data() + total, into.size() - total);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += static_cast<std::size_t>(n);
  }
  return total;
}

bool SequentialFile::Skip(std::uintmax_t count) {
  // Seeking past the end is not an error for a regular file; later reads then return 0.
  return ::lseek(fd_, static_cast<off_t>(count), SEEK_CUR) >= 0;
}

}  // namespace kelvora::platform
