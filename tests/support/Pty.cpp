/*
 * Opens a raw pseudo-terminal pair and gives the test peer deadline-bounded reads and writes on
 * the non-blocking master descriptor. Each one waits with poll before touching the descriptor,
 * retries on EAGAIN or EINTR, and returns what it has at once when master_ is -1, after a failed
 * open or ClosePeer.
 */
#include "support/Pty.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

namespace kelvora::test {

namespace {

using Steady = std::chrono::steady_clock;

int RemainingMs(Steady::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
  // Clamped at zero so a passed deadline gives poll a zero wait, a plain check, instead of a
  // negative one, which would wait forever.
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits until fd is readable; false on time-out or hang-up without data.
bool WaitReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    int n = ::poll(&p, 1, timeoutMs);
    if (n < 0 && errno == EINTR) continue;
    // A hang-up reported without POLLIN counts as not readable and ends the caller's loop.
    return n > 0 && (p.revents & POLLIN);
  }
}

}  // namespace

PtyPair::PtyPair() {
  char name[256] = {};
  termios raw{};
  ::cfmakeraw(&raw);
  raw.c_cflag |= CLOCAL | CREAD;
  ::cfsetispeed(&raw, B9600);
  ::cfsetospeed(&raw, B9600);
  if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
    error_ = std::string("openpty: ") + std::strerror(errno);
    // Both set to -1 so ok() reports the failure and the reads, writes and destructor do nothing.
    master_ = slave_ = -1;
    return;
  }
  slavePath_ = name;
  termios masterRaw{};
  // The master side is made raw too, so bytes the peer writes reach the slave unchanged; a failed
  // tcgetattr leaves it as it was.
  if (::tcgetattr(master_, &masterRaw) == 0) {
    ::cfmakeraw(&masterRaw);
    ::tcsetattr(master_, TCSANOW, &masterRaw);
  }
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair() {
  ClosePeer();
  if (slave_ >= 0) ::close(slave_);
}

std::string PtyPair::Read(std::size_t maxBytes, std::chrono::milliseconds timeout,
                          std::chrono::milliseconds quiet) {
  std::string out;
  if (master_ < 0) return out;
  auto deadline = Steady::now() + timeout;
  while (out.size() < maxBytes) {
    // The full deadline applies only to the first bytes; after that each wait is the quiet gap, so
    // with quiet at 50 ms two bursts 30 ms apart are joined and two bursts 80 ms apart are cut.
    int waitMs = out.empty() ? RemainingMs(deadline) : static_cast<int>(quiet.count());
    if (!WaitReadable(master_, waitMs)) break;
    char buffer[512];
    std::size_t want = std::min(sizeof buffer, maxBytes - out.size());
    ssize_t n = ::read(master_, buffer, want);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

std::string PtyPair::ReadExactly(std::size_t count, std::chrono::milliseconds timeout) {
  std::string out;
  if (master_ < 0) return out;
  auto deadline = Steady::now() + timeout;
  while (out.size() < count) {
    int left = RemainingMs(deadline);
    // left is tested first because a zero-length poll still succeeds when data waits, which would
    // let reads run on past the deadline.
    if (left == 0 || !WaitReadable(master_, left)) break;
    char buffer[512];
    ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, count - out.size()));
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

std::string PtyPair::ReadUntil(std::string_view terminator, std::chrono::milliseconds timeout) {
  std::string out;
  if (master_ < 0) return out;
  auto deadline = Steady::now() + timeout;
  while (out.find(terminator) == std::string::npos) {
    int left = RemainingMs(deadline);
    if (left == 0 || !WaitReadable(master_, left)) break;
    char c;
    ssize_t n = ::read(master_, &c, 1);  // byte by byte: nothing after the terminator is taken
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) break;
    out.push_back(c);
  }
  return out;
}

bool PtyPair::Write(std::string_view bytes) {
  if (master_ < 0) return false;
  std::size_t done = 0;
  auto deadline = Steady::now() + std::chrono::seconds(5);
  while (done < bytes.size()) {
    ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    // A full master buffer is waited out in 10 ms polls for up to 5 s from the start of the call;
    // a zero-byte write or any other error gives false.
    if (n < 0 && (errno == EAGAIN || errno == EINTR) && RemainingMs(deadline) > 0) {
      pollfd p{master_, POLLOUT, 0};
      ::poll(&p, 1, 10);
      continue;
    }
    return false;
  }
  return true;
}

bool PtyPair::SlaveSettings(termios& settings) const {
  return slave_ >= 0 && ::tcgetattr(slave_, &settings) == 0;
}

void PtyPair::ClosePeer() {
  if (master_ >= 0) {
    ::close(master_);
    master_ = -1;
  }
}

}  // namespace kelvora::test
