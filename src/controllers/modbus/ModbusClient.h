#pragma once
// The Modbus RTU master shared by every Modbus driver: one exchange is a request and
// its reply on the driver's serial line; retries and the error count live here, once.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "controllers/modbus/ModbusFrame.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/SerialPort.h"

namespace kelvora::controllers::modbus {

// The controllers need a quiet line before they accept the next request.
inline constexpr std::chrono::milliseconds kPreSendDelay{20};
// A bad reply or an exception is drained with short time-outs, so a line with nothing
// left on it costs 100 ms, not the full read time-out of a long reply.
inline constexpr platform::Timeouts kDrainTimeouts{100, 0, 100, 4, 10};
// A reply that fails its checks is drained and read once more (a late or repeated
// reply then still lands); a second bad reply ends the exchange.
inline constexpr int kReadsPerReceive = 2;

enum class Attempts { One = 1, UpToThree = 3 };

enum class Outcome {
  Ok,
  Failed,
  // Stop was requested: nothing was sent or read. Not an error and not retried, but
  // there is no data either, so callers apply nothing.
  Stopped,
};

enum class FrameDirection { Sent, Received };
using FrameLog = std::function<void(FrameDirection, std::span<const std::uint8_t>)>;

struct ClientOptions {
  // Watlow: a stopped receive is quietly skipped. Tira: it fails (and counts).
  bool failOnStop = false;
  // Watlow reads a write's echo as 5 bytes then the remaining 3; Tira reads all 8 at once.
  bool wholeWriteReply = false;
  // The port's own time-outs, restored after a drain.
  platform::Timeouts normalTimeouts{};
  FrameLog log;
};

class RtuClient {
 public:
  // `line` may be null or closed: sends are then skipped and receives fail.
  RtuClient(platform::SerialLine* line, const platform::Event& stop, platform::Clock& clock,
            std::atomic<int>& errorCount, ClientOptions options = {});

  // Function 3 into `registers` (its size is the register count).
  Outcome ReadRegisters(std::uint8_t slave, std::uint16_t start, std::span<std::uint16_t> registers,
                        Attempts attempts);
  // Function 6.
  Outcome WriteRegister(std::uint8_t slave, std::uint16_t reg, std::uint16_t value, Attempts attempts);
  // Function 16.
  Outcome WriteRegisters(std::uint8_t slave, std::uint16_t start, std::span<const std::uint16_t> values,
                         Attempts attempts);

 private:
  Outcome Repeat(Attempts attempts, const std::function<Outcome()>& exchange);
  bool LineUsable() const;
  void Send(std::span<const std::uint8_t> frame);
  Outcome ReceiveRead(std::uint8_t slave, std::span<std::uint16_t> registers);
  Outcome ReceiveWrite(std::uint8_t slave);
  std::string ReadBytes(std::size_t count);
  void Drain();
  Outcome StoppedOutcome() const { return options_.failOnStop ? Outcome::Failed : Outcome::Stopped; }

  platform::SerialLine* line_;
  const platform::Event& stop_;
  platform::Clock& clock_;
  std::atomic<int>& errorCount_;
  ClientOptions options_;
};

}  // namespace kelvora::controllers::modbus
