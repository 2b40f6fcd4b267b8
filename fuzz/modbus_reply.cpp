// Replies from a Modbus controller are outside input. The first input byte picks the
// register count asked for, the rest is what the line delivers: checked by the pure
// parser and then fed through the master's read and write exchanges.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "controllers/modbus/ModbusClient.h"
#include "controllers/modbus/ModbusFrame.h"

namespace {

using namespace kelvora;

class ScriptedLine final : public platform::SerialLine {
 public:
  explicit ScriptedLine(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool IsOpen() const override { return true; }
  bool Configure(const platform::LineSettings&) override { return true; }
  void SetTimeouts(const platform::Timeouts&) override {}
  void Purge() override {}
  long Write(std::span<const std::uint8_t> bytes) override { return static_cast<long>(bytes.size()); }
  std::string Read(std::size_t maxBytes) override {
    const std::size_t n = std::min(maxBytes, bytes_.size());
    std::string out(reinterpret_cast<const char*>(bytes_.data()), n);
    bytes_ = bytes_.subspan(n);
    return out;
  }
  void Close() override {}

 private:
  std::span<const std::uint8_t> bytes_;
};

class NoWaitClock final : public platform::Clock {
 public:
  WallTime Now() const override { return {}; }
  Duration Monotonic() const override { return Duration(0); }
  void SleepFor(Duration) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::size_t count = data[0] % 126;  // a read asks for at most 125 registers
  std::span<const std::uint8_t> reply(data + 1, size - 1);

  std::vector<std::uint16_t> registers(count);
  controllers::modbus::CheckReadReply(reply, 1, count, registers);
  controllers::modbus::CheckWriteReply(reply, 1);

  platform::Event stop;
  NoWaitClock clock;
  std::atomic<int> errors{0};
  ScriptedLine readLine(reply);
  controllers::modbus::RtuClient reader(&readLine, stop, clock, errors);
  if (count > 0) reader.ReadRegisters(1, 100, registers, controllers::modbus::Attempts::UpToThree);
  ScriptedLine writeLine(reply);
  controllers::modbus::RtuClient writer(&writeLine, stop, clock, errors);
  writer.WriteRegister(1, 300, 230, controllers::modbus::Attempts::UpToThree);
  return 0;
}
