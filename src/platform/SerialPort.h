#pragma once
// Serial transport. Protocol code (drivers, Modbus framing, the status-line sender)
// talks to the abstract SerialLine so a test can hand it a pseudo-terminal or a fake;
// SerialPort is the real one, on the POSIX terminal interface (see SerialPort.cpp for
// why not libserialport).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kelvora::platform {

struct LineSettings {
  int baudRate = 9600;
  int byteSize = 8;
  // The Windows encoding the settings use: 0 = one, 1 = one and a half, 2 = two stop bits.
  int stopBitsEncoding = 0;
  char parity = 'n';  // 'E'/'e' even, 'O'/'o' odd, anything else none
  bool xonXoff = false;
  bool dtr = true;
  bool rts = false;
};

struct Timeouts {
  int readIntervalMs = 100;   // longest gap between two received bytes
  int readPerByteMs = 12;     // total read time = per byte x requested + constant
  int readConstantMs = 100;
  int writePerByteMs = 4;     // total write time = per byte x length + constant
  int writeConstantMs = 10;
};

class SerialLine {
 public:
  virtual ~SerialLine() = default;
  virtual bool IsOpen() const = 0;
  // Applies the line settings; false when the device rejects them (the line stays
  // usable with its previous settings).
  virtual bool Configure(const LineSettings& settings) = 0;
  virtual void SetTimeouts(const Timeouts& timeouts) = 0;
  // Discards unread input and unsent output.
  virtual void Purge() = 0;
  // Bytes written within the write time-out; -1 on error.
  virtual long Write(std::span<const std::uint8_t> bytes) = 0;
  // One read of up to `maxBytes`, bounded by the read time-outs; empty when nothing came.
  virtual std::string Read(std::size_t maxBytes) = 0;
  virtual void Close() = 0;
  // True once the device has gone away under an open line (unplugged, hung up): the
  // line stays useless until it is closed and opened again.
  virtual bool Lost() const { return false; }
};

// A serial device opened for reading and writing, exclusively, with synchronous I/O
// bounded by the Windows-style time-outs of Timeouts.
class SerialPort final : public SerialLine {
 public:
  SerialPort() = default;
  ~SerialPort() override;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // False (and the port stays closed) when the path cannot be opened, is not a
  // terminal, or another program holds it; `error` then says why.
  bool Open(const std::string& devicePath, std::string* error = nullptr);

  bool IsOpen() const override { return fd_ >= 0; }
  bool Configure(const LineSettings& settings) override;
  void SetTimeouts(const Timeouts& timeouts) override { timeouts_ = timeouts; }
  void Purge() override;
  long Write(std::span<const std::uint8_t> bytes) override;
  std::string Read(std::size_t maxBytes) override;
  void Close() override;
  bool Lost() const override { return lost_; }

 private:
  int fd_ = -1;
  bool lost_ = false;
  Timeouts timeouts_;
};

// The serial devices present on this machine (names such as "/dev/ttyS0",
// "/dev/ttyUSB0"), for choosing a port.
std::vector<std::string> ListSerialDevices();

}  // namespace kelvora::platform
