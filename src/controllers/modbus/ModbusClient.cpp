/*
 * Runs Modbus RTU exchanges for the drivers. Each public call builds its request frame once, and
 * Repeat then runs send-and-receive up to the attempt count. Send writes the frame after a
 * quiet-line delay, and ReceiveRead or ReceiveWrite reads the reply, checks it with the framing
 * functions and drains the line after a bad one. The stop event and the line's state are checked
 * before each step, and each frame sent or received goes to the optional log. The error counter
 * belongs to the owner and counts failed exchanges, not failed attempts.
 */
#include "controllers/modbus/ModbusClient.h"

#include <string>

namespace kelvora::controllers::modbus {
namespace {

// A view over the string's bytes, not a copy, so it is valid only while `text` lives unchanged.
std::span<const std::uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

RtuClient::RtuClient(platform::SerialLine* line, const platform::Event& stop, platform::Clock& clock,
                     std::atomic<int>& errorCount, ClientOptions options)
    : line_(line), stop_(stop), clock_(clock), errorCount_(errorCount), options_(std::move(options)) {}

Outcome RtuClient::ReadRegisters(std::uint8_t slave, std::uint16_t start,
                                 std::span<std::uint16_t> registers, Attempts attempts) {
  // The request is built outside the retried lambda, so every attempt sends the same frame.
  const auto request =
      BuildRequest(slave, kReadHoldingRegisters, start, static_cast<std::uint16_t>(registers.size()));
  return Repeat(attempts, [&] {
    Send(request);
    return ReceiveRead(slave, registers);
  });
}

Outcome RtuClient::WriteRegister(std::uint8_t slave, std::uint16_t reg, std::uint16_t value,
                                 Attempts attempts) {
  const auto request = BuildRequest(slave, kWriteSingleRegister, reg, value);
  return Repeat(attempts, [&] {
    Send(request);
    return ReceiveWrite(slave);
  });
}

Outcome RtuClient::WriteRegisters(std::uint8_t slave, std::uint16_t start,
                                  std::span<const std::uint16_t> values, Attempts attempts) {
  const auto request = BuildWriteMultiple(slave, start, values);
  return Repeat(attempts, [&] {
    Send(request);
    return ReceiveWrite(slave);
  });
}

// Only Failed is retried: Ok and Stopped end the loop at once, so a stop seen mid-retry sends
// nothing more. With UpToThree, three failures add 1 to the counter, not 3.
Outcome RtuClient::Repeat(Attempts attempts, const std::function<Outcome()>& exchange) {
  for (int attempt = 0; attempt < static_cast<int>(attempts); ++attempt) {
    const Outcome outcome = exchange();
    if (outcome != Outcome::Failed) return outcome;
  }
  // One failed exchange counts once, however many attempts it took.
  errorCount_.fetch_add(1, std::memory_order_relaxed);
  return Outcome::Failed;
}

bool RtuClient::LineUsable() const { return line_ != nullptr && line_->IsOpen(); }

// An unusable line or a set stop sends nothing, and the receive step that follows then reports
// Failed or the stopped outcome.
void RtuClient::Send(std::span<const std::uint8_t> frame) {
  if (!LineUsable() || stop_.IsSet()) return;
  clock_.SleepFor(kPreSendDelay);
  if (options_.log) options_.log(FrameDirection::Sent, frame);
  line_->Write(frame);
}

std::string RtuClient::ReadBytes(std::size_t count) {
  std::string bytes = line_->Read(count);
  if (options_.log && !bytes.empty()) options_.log(FrameDirection::Received, AsBytes(bytes));
  return bytes;
}

// Example: two registers give a 9-byte read. An empty read fails at once. A reply that fails its
// checks, exception replies included, is drained and read again without a new send.
Outcome RtuClient::ReceiveRead(std::uint8_t slave, std::span<std::uint16_t> registers) {
  for (int read = 0; read < kReadsPerReceive; ++read) {
    if (stop_.IsSet()) return StoppedOutcome();
    if (!LineUsable()) return Outcome::Failed;
    const std::string reply = ReadBytes(ReadReplySize(registers.size()));
    if (reply.empty()) return Outcome::Failed;
    if (CheckReadReply(AsBytes(reply), slave, registers.size(), registers) == ReplyCheck::Ok) {
      return Outcome::Ok;
    }
    Drain();
  }
  return Outcome::Failed;
}

Outcome RtuClient::ReceiveWrite(std::uint8_t slave) {
  if (stop_.IsSet()) return StoppedOutcome();
  if (!LineUsable()) return Outcome::Failed;
  constexpr std::size_t kEchoSize = 8;
  constexpr std::size_t kEchoHeadSize = 5;  // as long as an exception reply
  // In the split mode the first read is as long as an exception reply, so an exception is judged
  // before the rest of an echo is waited for.
  std::string reply = ReadBytes(options_.wholeWriteReply ? kEchoSize : kEchoHeadSize);
  if (reply.empty()) return Outcome::Failed;
  if (CheckWriteReply(AsBytes(reply), slave) != ReplyCheck::Ok) {
    Drain();
    return Outcome::Failed;
  }
  // The remaining echo bytes are read and dropped, so they are not taken as the start of the next
  // reply.
  if (!options_.wholeWriteReply && reply.size() < kEchoSize) ReadBytes(kEchoSize - reply.size());
  return Outcome::Ok;
}

// Reached only after LineUsable has held. Reads up to the largest frame with the short time-outs,
// then restores the options' time-outs.
void RtuClient::Drain() {
  line_->SetTimeouts(kDrainTimeouts);
  ReadBytes(kReceiveBufferSize);
  line_->SetTimeouts(options_.normalTimeouts);
}

}  // namespace kelvora::controllers::modbus
