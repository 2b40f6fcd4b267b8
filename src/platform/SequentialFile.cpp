#include "platform/SequentialFile.h"

#include <cerrno>

#include <sys/uio.h>
#include <unistd.h>

#include "platform/AtomicFile.h"

namespace kelvora::platform {

std::unique_ptr<SequentialFile> SequentialFile::Open(const std::filesystem::path& file, std::string* error,
                                                     std::uintmax_t maxBytes) {
  ReadResult result = ReadResult::Failed;
  off_t size = 0;
  const int fd = OpenInputFile(file, error, maxBytes, result, size);
  if (fd < 0) return nullptr;
  return std::unique_ptr<SequentialFile>(new SequentialFile(fd, static_cast<std::uintmax_t>(size)));
}

SequentialFile::~SequentialFile() { ::close(fd_); }

std::size_t SequentialFile::Read(std::span<std::uint8_t> first, std::span<std::uint8_t> second) {
  const std::size_t wanted = first.size() + second.size();
  std::size_t total = 0;
  while (total < wanted) {
    // What is still to fill of the two pieces.
    iovec pieces[2];
    int count = 0;
    if (total < first.size()) {
      pieces[count++] = {first.data() + total, first.size() - total};
      if (!second.empty()) pieces[count++] = {second.data(), second.size()};
    } else {
      const std::size_t inSecond = total - first.size();
      pieces[count++] = {second.data() + inSecond, second.size() - inSecond};
    }
    const ssize_t n = ::readv(fd_, pieces, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += static_cast<std::size_t>(n);
  }
  return total;
}

bool SequentialFile::Skip(std::uintmax_t count) {
  return ::lseek(fd_, static_cast<off_t>(count), SEEK_CUR) >= 0;
}

}  // namespace kelvora::platform
