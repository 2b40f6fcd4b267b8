/*
 * Fills a buffer from getrandom, looping over short returns and signal interruptions, and falls
 * back to reading /dev/urandom when the kernel lacks the call.
 */
#include "platform/SecureRandom.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

namespace kelvora::platform {
namespace {

// Fallback for kernels without getrandom(2).
bool FillFromUrandom(std::span<std::uint8_t> bytes) {
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    // End of file or an error stops the loop with the buffer short, which reports false.
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return done == bytes.size();
}

}  // namespace

bool FillSecureRandom(std::span<std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // With flags 0 the call blocks until the kernel's pool is initialised, and it may return fewer
    // bytes than asked.
    const ssize_t got = ::getrandom(bytes.data() + done, bytes.size() - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      // The fallback fills the whole span again from its start.
      if (errno == ENOSYS) return FillFromUrandom(bytes);
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace kelvora::platform
