// The serial line against a pseudo-terminal: what the set-up applies, bytes both ways,
// the read time-outs, and a line that vanishes or never was a serial device.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/SerialPortSetup.h"
#include "platform/SerialTermios.h"
#include "support/Pty.h"
#include "TestFolder.h"

namespace kelvora::platform {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;
using test::PtyPair;

// The span points into the characters of s without copying, so it is valid only while s lives; a
// temporary such as Bytes("ok") lasts until the end of the full expression that uses it.
std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Whole milliseconds on the steady clock, truncated by the cast, so 215.9 ms counts as 215.
long long MsSince(Steady::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - start).count();
}

// Points the settings at the slave side of the pseudo-terminal and builds the line fields from the
// same four keys chamber.ini stores, converted by LineSettingsFromKeys.
PortSettings SettingsFor(const PtyPair& pty, int baud, int byteSize, int stopBits, char parity) {
  PortSettings s;
  s.device = pty.slavePath();
  s.line = LineSettingsFromKeys(baud, byteSize, stopBits, parity);
  return s;
}

// One parameter row: the four keys as written, then what the terminal settings must show (speed
// constant, data-size bits, whether CSTOPB is set, whether parity is on and whether it is odd).
struct LineCase {
  int baud;
  int byteSize;
  int stopBits;  // as stored in chamber.ini
  char parity;
  speed_t speed;
  tcflag_t size;
  bool cstopb;
  bool parityOn;
  bool odd;
};

// What the set-up asks of the terminal interface, for every field.
class LineSettingsApplied : public ::testing::TestWithParam<LineCase> {};

// Starts from a termios full of cooked-mode and handshake flags, so a pass proves
// ApplyLineSettings clears them rather than relying on a zeroed struct.
TEST_P(LineSettingsApplied, TerminalSettingsCarryThem) {
  const LineCase& c = GetParam();
  termios t{};
  t.c_iflag = ICRNL | IXON | ISTRIP;  // cooked leftovers the set-up must clear
  t.c_oflag = OPOST;
  t.c_lflag = ICANON | ECHO | ISIG;
  // CS6, CSTOPB and PARENB are preset so that rows expecting CS8, one stop bit or no parity show
  // the set-up overwrote them.
  t.c_cflag = CRTSCTS | PARENB | CSTOPB | CS6;
  ASSERT_TRUE(ApplyLineSettings(LineSettingsFromKeys(c.baud, c.byteSize, c.stopBits, c.parity), t));
  EXPECT_EQ(cfgetospeed(&t), c.speed);
  // Input speed must equal output speed; only one rate is ever applied.
  EXPECT_EQ(cfgetispeed(&t), c.speed);
  EXPECT_EQ(t.c_cflag & CSIZE, c.size);
  EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.cstopb);
  EXPECT_EQ((t.c_cflag & PARENB) != 0, c.parityOn);
  EXPECT_EQ((t.c_iflag & INPCK) != 0, c.parityOn) << "parity checking follows parity";
  EXPECT_EQ((t.c_cflag & PARODD) != 0, c.odd);
  // Binary, no handshake of any kind.
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  // INLCR, IGNCR and IXOFF were never preset, so for them this only rules out the set-up turning
  // them on.
  EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
  // CLOCAL makes the line ignore modem-control lines and CREAD enables the receiver; both must be
  // set.
  EXPECT_NE(t.c_cflag & CLOCAL, 0u);
  EXPECT_NE(t.c_cflag & CREAD, 0u);
}

// What a real line discipline keeps of them once the port is opened and set up. (A
// pseudo-terminal always reports eight data bits and no parity bit, so those two are
// checked above only.)
TEST_P(LineSettingsApplied, OpenedPortCarriesThem) {
  const LineCase& c = GetParam();
  PtyPair pty;
  ASSERT_TRUE(pty.ok()) << pty.error();
  // Opens and configures in one call, then reads the settings back from the slave to see what the
  // kernel kept.
  auto line = OpenConfiguredPort(SettingsFor(pty, c.baud, c.byteSize, c.stopBits, c.parity));
  ASSERT_TRUE(line->IsOpen());
  termios t{};
  ASSERT_TRUE(pty.SlaveSettings(t));
  EXPECT_EQ(cfgetospeed(&t), c.speed);
  EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.cstopb);
  // Parity is visible here only through INPCK, an input flag the pseudo-terminal keeps.
  EXPECT_EQ((t.c_iflag & INPCK) != 0, c.parityOn);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | IXON | IXOFF), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
}

// The rows show parity letters in either case, with 'M', 'S' and '\0' all ending with parity off;
// stop-bits keys 2 and 3 both set CSTOPB, key 1 does not.
INSTANTIATE_TEST_SUITE_P(
    ParityStopBitsByteSize, LineSettingsApplied,
    ::testing::Values(
        LineCase{9600, 8, 1, 'n', B9600, CS8, false, false, false},
        LineCase{19200, 7, 1, 'E', B19200, CS7, false, true, false},
        LineCase{19200, 7, 1, 'e', B19200, CS7, false, true, false},
        LineCase{4800, 8, 1, 'O', B4800, CS8, false, true, true},
        LineCase{4800, 8, 1, 'o', B4800, CS8, false, true, true},
        LineCase{9600, 8, 1, 'N', B9600, CS8, false, false, false},
        LineCase{9600, 8, 1, 'M', B9600, CS8, false, false, false},
        LineCase{9600, 8, 1, 'S', B9600, CS8, false, false, false},
        LineCase{9600, 8, 1, '\0', B9600, CS8, false, false, false},
        // "StopBits" 2 means one and a half, sent as two on this system.
        LineCase{38400, 8, 2, 'n', B38400, CS8, true, false, false},
        LineCase{115200, 8, 3, 'n', B115200, CS8, true, false, false},
        LineCase{1200, 5, 2, 'n', B1200, CS5, true, false, false},
        LineCase{2400, 6, 1, 'n', B2400, CS6, false, false, false}));

// The port starts at 19200 with even parity; every rejected Configure must return false and leave
// that speed and INPCK in place.
TEST(SerialPortSetup, RejectedSettingsLeaveThePreviousOnesAndThePortOpen) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok()) << pty.error();
  auto line = OpenConfiguredPort(SettingsFor(pty, 19200, 7, 1, 'e'));
  ASSERT_TRUE(line->IsOpen());
  // Each row has exactly one field outside what the set-up accepts, so a rejection can come only
  // from that field.
  const LineSettings bad[] = {
      LineSettingsFromKeys(12345, 8, 1, 'n'),  // no such rate
      LineSettingsFromKeys(9600, 9, 1, 'n'),   // no such byte size
      LineSettingsFromKeys(9600, 8, 0, 'n'),   // "StopBits" 0
      LineSettingsFromKeys(9600, 8, 4, 'n'),   // beyond two
  };
  for (const auto& settings : bad) {
    EXPECT_FALSE(line->Configure(settings));
    termios t{};
    ASSERT_TRUE(pty.SlaveSettings(t));
    // B19200 is cast to speed_t so that both sides of the comparison have the type cfgetospeed
    // returns.
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
    EXPECT_NE(t.c_iflag & INPCK, 0u);
    EXPECT_TRUE(line->IsOpen());
  }
  // And the line still carries bytes.
  EXPECT_EQ(line->Write(Bytes("ok")), 2);
  // Reading it back on the master side proves the port still transmits after four failed Configure
  // calls.
  EXPECT_EQ(pty.ReadExactly(2, 2s), "ok");
}

TEST(SerialPort, CarriesEveryByteValueBothWays) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok()) << pty.error();
  auto line = OpenConfiguredPort(SettingsFor(pty, 9600, 8, 1, 'n'));
  ASSERT_TRUE(line->IsOpen());
  std::string all;
  // All 256 byte values, including NUL, CR, LF and the XON/XOFF characters, which leftover
  // cooked-mode or software flow control would alter or swallow.
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));

  EXPECT_EQ(line->Write(Bytes(all)), 256);
  EXPECT_EQ(pty.ReadExactly(256, 5s), all);

  ASSERT_TRUE(pty.Write(all));
  std::string got;
  // One Read may return fewer bytes than asked, so it loops up to 20 times until all 256 have
  // arrived.
  for (int i = 0; i < 20 && got.size() < all.size(); ++i) got += line->Read(256);
  EXPECT_EQ(got, all);
}

TEST(SerialPort, SilentPeerMakesReadReturnEmptyAfterTheTotalTimeout) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok()) << pty.error();
  auto line = OpenConfiguredPort(SettingsFor(pty, 9600, 8, 1, 'n'));
  ASSERT_TRUE(line->IsOpen());
  // Total read time for 10 bytes: 12 ms x 10 + 100 ms.
  auto start = Steady::now();
  // Nothing is written on the master side, so the read uses up its whole budget and returns empty.
  EXPECT_EQ(line->Read(10), "");
  auto elapsed = MsSince(start);
  // 215 is the 220 ms budget less a little timer slack; the 2000 bound only catches a read that
  // hangs.
  EXPECT_GE(elapsed, 215);
  EXPECT_LT(elapsed, 2000);
}

TEST(SerialPort, GapAfterTheFirstBytesEndsTheReadBeforeTheTotal) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok()) << pty.error();
  auto line = OpenConfiguredPort(SettingsFor(pty, 9600, 8, 1, 'n'));
  Timeouts slowTotal;
  // Only the total bound is raised; the inter-byte interval keeps its default, which is what ends
  // this read.
  slowTotal.readConstantMs = 20000;  // the total alone would take 20 s
  line->SetTimeouts(slowTotal);
  ASSERT_TRUE(pty.Write("abc"));
  auto start = Steady::now();
  // Three bytes arrive and then silence; the read returns them once the interval passes, far short
  // of the 256 asked.
  EXPECT_EQ(line->Read(256), "abc");
  EXPECT_LT(MsSince(start), 10000) << "the 100 ms interval ends the read";
}

TEST(SerialPort, VanishedPeerFailsFastWithoutHanging) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok()) << pty.error();
  auto line = OpenConfiguredPort(SettingsFor(pty, 9600, 8, 1, 'n'));
  ASSERT_TRUE(line->IsOpen());
  Timeouts slow;
  slow.readConstantMs = 20000;
  slow.writeConstantMs = 20000;
  line->SetTimeouts(slow);
  // Closing the master makes the slave see a hang-up; both the read and the write must notice it
  // rather than wait out the 20 s limits.
  pty.ClosePeer();
  auto start = Steady::now();
  EXPECT_EQ(line->Read(256), "");
  // A failed write reports zero or a negative count, not the one byte offered.
  EXPECT_LE(line->Write(Bytes("x")), 0);
  EXPECT_LT(MsSince(start), 10000);
  // Close after such a failure still leaves the port marked closed.
  line->Close();
  EXPECT_FALSE(line->IsOpen());
}

TEST(SerialPort, PathsThatAreNoSerialDeviceDoNotOpen) {
  test::TestFolder folder;
  std::string plainFile = (folder.path() / "not-a-port").string();
  { std::FILE* f = std::fopen(plainFile.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
  // A character device that is no terminal, a regular file, a missing path and the empty path must
  // all fail to open.
  for (const std::string& path : {std::string("/dev/null"), plainFile, std::string("/dev/kelvora-no-such"),
                                  std::string()}) {
    SerialPort port;
    std::string error;
    // The reason for a failed open comes back through the error string.
    EXPECT_FALSE(port.Open(path, &error)) << path;
    EXPECT_FALSE(error.empty());
    PortSettings settings;
    settings.device = path;
    // OpenConfiguredPort still returns a line object on failure: closed, reading empty and writing
    // -1, so callers need not test for null.
    auto line = OpenConfiguredPort(settings);
    EXPECT_FALSE(line->IsOpen());
    EXPECT_EQ(line->Read(10), "");
    EXPECT_EQ(line->Write(Bytes("x")), -1);
  }
}

TEST(SerialPort, ReopensAfterCloseAndIsExclusiveWhileOpen) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok()) << pty.error();
  SerialPort first;
  ASSERT_TRUE(first.Open(pty.slavePath()));
  if (::geteuid() != 0) {  // the superuser passes the exclusive flag by design
    SerialPort second;
    // The first open holds the device exclusively, so this second open of the same path fails
    // while it is held.
    EXPECT_FALSE(second.Open(pty.slavePath()));
  }
  first.Close();
  // A re-created driver opens the same device again.
  SerialPort again;
  // Close releases the exclusive hold, so a fresh SerialPort can open the path.
  EXPECT_TRUE(again.Open(pty.slavePath()));
}

TEST(SerialPort, ListsDevicePaths) {
  // Each listed name must be an absolute path under /dev; a system with no devices passes with an
  // empty list.
  for (const std::string& name : ListSerialDevices()) EXPECT_EQ(name.rfind("/dev/", 0), 0u) << name;
}

TEST(SerialPortSetup, PortNumbersMapToDevicePaths) {
  // Port numbers start at 1: port n maps to /dev/ttyS(n-1), so 4 gives /dev/ttyS3; 0 and negatives
  // give an empty path, which Open rejects.
  EXPECT_EQ(DevicePathForPort(1), "/dev/ttyS0");
  EXPECT_EQ(DevicePathForPort(4), "/dev/ttyS3");
  EXPECT_EQ(DevicePathForPort(0), "");
  EXPECT_EQ(DevicePathForPort(-1), "");
}

TEST(SerialPortSetup, ReadsItsSectionWithDefaults) {
  test::TestFolder folder;
  folder.WriteIni(
      "[Communication]\n"
      "Comm Port=3\nBaudRate=19200\nByteSize=7\nStopBits=2\nParity=Even\n"
      "[StatusCom]\n"
      "Comm Port=2\nComm Device=/dev/ttyUSB1\nParity=odd\n");
  IniFile ini(folder.ini());

  PortSettings comm = ReadPortSettings(ini, "Communication");
  EXPECT_EQ(comm.commPort, 3);
  // With no Comm Device key, the path comes from Comm Port 3 as /dev/ttyS2.
  EXPECT_EQ(comm.device, "/dev/ttyS2");
  EXPECT_EQ(comm.line.baudRate, 19200);
  EXPECT_EQ(comm.line.byteSize, 7);
  // A stored StopBits of 2 is kept as encoding 1, and a missing key gives encoding 0.
  EXPECT_EQ(comm.line.stopBitsEncoding, 1);
  // Parity keeps the first letter as written, 'E' from "Even" and 'o' from "odd", with no case
  // folding.
  EXPECT_EQ(comm.line.parity, 'E');
  // DTR, RTS, XON/XOFF and the five timeouts have no keys in this file and come out as fixed
  // defaults.
  EXPECT_TRUE(comm.line.dtr);
  EXPECT_FALSE(comm.line.rts);
  EXPECT_FALSE(comm.line.xonXoff);
  EXPECT_EQ(comm.timeouts.readIntervalMs, 100);
  EXPECT_EQ(comm.timeouts.readPerByteMs, 12);
  EXPECT_EQ(comm.timeouts.readConstantMs, 100);
  EXPECT_EQ(comm.timeouts.writePerByteMs, 4);
  EXPECT_EQ(comm.timeouts.writeConstantMs, 10);

  PortSettings status = ReadPortSettings(ini, "StatusCom");
  EXPECT_EQ(status.commPort, 2);
  // Comm Device wins over Comm Port: the number is still read, but the path comes from the key.
  EXPECT_EQ(status.device, "/dev/ttyUSB1") << "\"Comm Device\" names the path outright";
  EXPECT_EQ(status.line.baudRate, 9600);
  EXPECT_EQ(status.line.byteSize, 8);
  EXPECT_EQ(status.line.stopBitsEncoding, 0);
  EXPECT_EQ(status.line.parity, 'o');

  // A section that does not exist gives port 1, its path /dev/ttyS0 and no parity.
  PortSettings missing = ReadPortSettings(ini, "Nothing Here");
  EXPECT_EQ(missing.commPort, 1);
  EXPECT_EQ(missing.device, "/dev/ttyS0");
  EXPECT_EQ(missing.line.parity, 'n');
}

}  // namespace
}  // namespace kelvora::platform
