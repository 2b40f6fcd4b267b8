// Serial ports on the POSIX terminal interface. libserialport (used below only to list
// the ports present) refuses to open any device it cannot find under /sys/class/tty,
// which rules out pseudo-terminals and so every protocol test and software null-modem;
// the terminal interface opens them all and gives us the Windows-style time-outs.
#include "platform/SerialPort.h"
#include "platform/SerialTermios.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <libserialport.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace kelvora::platform {

namespace {

using Steady = std::chrono::steady_clock;

int MsUntil(Steady::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

struct BaudCode {
  int rate;
  speed_t code;
};

constexpr BaudCode kBaudCodes[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},
    {150, B150},       {200, B200},       {300, B300},       {600, B600},
    {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000},
};

bool BaudToCode(int rate, speed_t& code) {
  for (const auto& b : kBaudCodes) {
    if (b.rate == rate) {
      code = b.code;
      return true;
    }
  }
  return false;
}

bool ByteSizeFlag(int byteSize, tcflag_t& flag) {
  switch (byteSize) {
    case 5: flag = CS5; return true;
    case 6: flag = CS6; return true;
    case 7: flag = CS7; return true;
    case 8: flag = CS8; return true;
    default: return false;
  }
}

// Waits for `events` on fd; returns the revents, 0 on time-out.
short PollFd(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  for (;;) {
    int n = ::poll(&p, 1, timeoutMs);
    if (n < 0 && errno == EINTR) continue;
    return n > 0 ? p.revents : 0;
  }
}

}  // namespace

bool ApplyLineSettings(const LineSettings& settings, termios& t) {
  speed_t speed;
  tcflag_t size;
  // A set-up the line cannot take is refused as a whole, so the line keeps its
  // previous settings, as the platform the settings were written for does.
  if (!BaudToCode(settings.baudRate, speed) || !ByteSizeFlag(settings.byteSize, size) ||
      settings.stopBitsEncoding < 0 || settings.stopBitsEncoding > 2) {
    return false;
  }

  // Binary mode: no line editing, no translation, no stripping of nulls or bit 7, no
  // signals, no echo; reads are bounded by our own time-outs, not VMIN/VTIME.
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF | IXANY | INPCK | IGNPAR);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;

  // No CTS/DSR handshake and no modem-status sensitivity.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  t.c_cflag |= size | CLOCAL | CREAD;
  // Stop bits in the Windows encoding: 0 one, 1 one and a half, 2 two. The terminal
  // interface has only one or two; for one and a half we send two (a receiver that
  // expects one and a half checks only the first), and a UART at five data bits
  // sends one and a half for CSTOPB anyway.
  if (settings.stopBitsEncoding != 0) t.c_cflag |= CSTOPB;
  // Parity by first letter; checking on only for even and odd. Mark and space
  // parity ("M", "S") are no parity, as the program has always treated them.
  switch (settings.parity) {
    case 'E': case 'e': t.c_cflag |= PARENB; t.c_iflag |= INPCK; break;
    case 'O': case 'o': t.c_cflag |= PARENB | PARODD; t.c_iflag |= INPCK; break;
    default: break;
  }
  // Software flow control both ways when asked. "Transmit continues after XOFF" has
  // no equivalent here: the terminal driver never holds our sending for its own XOFF.
  if (settings.xonXoff) t.c_iflag |= IXON | IXOFF;
  ::cfsetispeed(&t, speed);
  ::cfsetospeed(&t, speed);
  return true;
}

SerialPort::~SerialPort() { Close(); }

bool SerialPort::Open(const std::string& devicePath, std::string* error) {
  Close();
  auto fail = [&](const char* what) {
    if (error) *error = devicePath + ": " + what;
    return false;
  };
  if (devicePath.empty()) return fail("no device");
  int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  if (!::isatty(fd)) {
    ::close(fd);
    return fail("not a serial device");
  }
  // Exclusive use, as the program has always opened its ports: a second opener
  // (another instance, a terminal program) is refused while we hold it.
  if (::ioctl(fd, TIOCEXCL) != 0) {
    int e = errno;
    ::close(fd);
    return fail(std::strerror(e));
  }
  fd_ = fd;
  lost_ = false;
  return true;
}

bool SerialPort::Configure(const LineSettings& settings) {
  if (fd_ < 0) return false;
  termios t{};
  if (::tcgetattr(fd_, &t) != 0) return false;
  if (!ApplyLineSettings(settings, t)) return false;
  if (::tcsetattr(fd_, TCSANOW, &t) != 0) return false;

  // Modem lines where the device has them (a pseudo-terminal has none; that is no
  // failure of the set-up).
  int dtr = TIOCM_DTR, rts = TIOCM_RTS;
  ::ioctl(fd_, settings.dtr ? TIOCMBIS : TIOCMBIC, &dtr);
  ::ioctl(fd_, settings.rts ? TIOCMBIS : TIOCMBIC, &rts);
  return true;
}

void SerialPort::Purge() {
  if (fd_ >= 0) ::tcflush(fd_, TCIOFLUSH);
}

long SerialPort::Write(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return -1;
  // Total write time = per byte x length + constant; what is not out by then is dropped.
  auto budget = static_cast<long long>(timeouts_.writePerByteMs) * static_cast<long long>(bytes.size()) +
                timeouts_.writeConstantMs;
  auto deadline = Steady::now() + std::chrono::milliseconds(std::max(0LL, budget));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      if (errno == EIO || errno == ENXIO || errno == ENODEV) lost_ = true;
      return done > 0 ? static_cast<long>(done) : -1;
    }
    int left = MsUntil(deadline);
    if (left == 0) break;
    short ev = PollFd(fd_, POLLOUT, left);
    if (ev & (POLLERR | POLLHUP | POLLNVAL)) {
      lost_ = true;
      return done > 0 ? static_cast<long>(done) : -1;
    }
  }
  return static_cast<long>(done);
}

std::string SerialPort::Read(std::size_t maxBytes) {
  std::string out;
  if (fd_ < 0 || maxBytes == 0) return out;
  // Windows read time-outs: the whole read may take per byte x requested + constant;
  // once bytes have come, a gap longer than the interval ends it early.
  auto budget = static_cast<long long>(timeouts_.readPerByteMs) * static_cast<long long>(maxBytes) +
                timeouts_.readConstantMs;
  auto deadline = Steady::now() + std::chrono::milliseconds(std::max(0LL, budget));
  while (out.size() < maxBytes) {
    int wait = MsUntil(deadline);
    if (!out.empty() && timeouts_.readIntervalMs > 0) wait = std::min(wait, timeouts_.readIntervalMs);
    short ev = wait > 0 ? PollFd(fd_, POLLIN, wait) : PollFd(fd_, POLLIN, 0);
    if (!(ev & POLLIN)) {
      // A hang-up or error without data: the device is gone.
      if (ev & (POLLERR | POLLHUP | POLLNVAL)) lost_ = true;
      break;
    }
    char buffer[512];
    ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, maxBytes - out.size()));
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0 && (errno == EIO || errno == ENXIO || errno == ENODEV)) lost_ = true;
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
    if (wait == 0) break;
  }
  return out;
}

void SerialPort::Close() {
  if (fd_ < 0) return;
  ::ioctl(fd_, TIOCNXCL);  // the exclusive flag outlives our descriptor otherwise
  ::close(fd_);
  fd_ = -1;
}

std::vector<std::string> ListSerialDevices() {
  std::vector<std::string> names;
  sp_port** ports = nullptr;
  if (sp_list_ports(&ports) != SP_OK) return names;
  for (sp_port** p = ports; *p; ++p) names.emplace_back(sp_get_port_name(*p));
  sp_free_port_list(ports);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kelvora::platform
