#include "controllers/Tira.h"

#include <array>
#include <string_view>

namespace kelvora::controllers {
namespace {

constexpr std::uint8_t kSlave = 17;
constexpr int kKind = 10;

// Status block, read from register 0. Floats take two registers, high word first.
enum StatusRegister : std::uint16_t {
  kStatusStart = 0,
  kTemperature = 0,        // float, temperature process value
  kHumidity = 2,           // float, humidity process value
  kAlarms64 = 64,          // alarm bits, texts 39000 + bit
  kAlarms65 = 65,          // alarm bits, texts 39016 + bit
  kAlarms66 = 66,          // alarm bits, texts 39032 + bit
  kLoopStates = 73,        // bit 8: temperature loop on, bit 9: humidity loop on
  kEventStates = 74,       // event outputs 0..15
  kTemperatureSP = 77,     // float, temperature set point held
  kHumiditySP = 83,        // float, humidity set point held
  kStatusCount = 89,
};

// Control block at register 500: 16 are read, the first 12 written back.
enum ControlWord : std::size_t {
  kCommand = 0,            // 1 run, 3 run with an alarm pending; plus the loop bits
  kEventsLow = 1,
  kEventsHigh = 2,
  kReserved3 = 3,
  kTemperatureRequest = 4, // float
  kReserved6 = 6,
  kHumidityRequest = 8,    // float
  kReserved10 = 10,
};
constexpr std::uint16_t kControlStart = 500;
constexpr std::size_t kControlReadCount = 16;
constexpr std::size_t kControlWriteCount = 12;
constexpr std::uint16_t kCommandRun = 1;
constexpr std::uint16_t kCommandRunWithAlarm = 3;
constexpr std::uint16_t kTemperatureLoopOn = 0x100;
constexpr std::uint16_t kHumidityLoopOn = 0x200;

float FloatAt(const std::array<std::uint16_t, kStatusCount>& r, std::size_t at) {
  return modbus::FloatFromRegisters(r[at], r[at + 1]);
}

}  // namespace

CTira::CTira(const ControllerContext& context)
    : CSerialController(context), log_(CommLog::OpenIfEnabled(Ini(), context.programFolder)) {}

// The worker is stopped here, while the log it writes to still exists.
CTira::~CTira() { Stop(); }

void CTira::Configure() {
  controllerKind = kKind;
  tempChannels = 1;
  hasHumidity = 1;
  hasVibration = 0;
  eventCount = 32;
  hasCascade = 0;
}

modbus::RtuClient CTira::Client() {
  modbus::ClientOptions options;
  // A stop fails the exchange at once; a write's answer is read whole (8 bytes).
  options.failOnStop = true;
  options.wholeWriteReply = true;
  if (log_) {
    options.log = [log = log_.get()](modbus::FrameDirection direction,
                                     std::span<const std::uint8_t> bytes) {
      const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      if (direction == modbus::FrameDirection::Sent) {
        log->Sent(text);
      } else {
        log->Received(text);
      }
    };
  }
  return modbus::RtuClient(port(), stopEvent, clock(), errorCount, std::move(options));
}

void CTira::Poll() {
  controllerKind = kKind;
  ReadStatus();
  WriteControl();
}

bool CTira::ReadStatus() {
  std::array<std::uint16_t, kStatusCount> r{};
  if (Client().ReadRegisters(kSlave, kStatusStart, r, modbus::Attempts::One) != modbus::Outcome::Ok) {
    return false;
  }
  tempPV[0] = FloatAt(r, kTemperature);
  humidityPV = FloatAt(r, kHumidity);
  tempSP[0] = FloatAt(r, kTemperatureSP);
  humiditySP = FloatAt(r, kHumiditySP);
  alarmWord1 = r[kAlarms64];
  // Register 65 fills the second word: its bits are the ones texts 39016 + i describe.
  alarmWord2 = r[kAlarms65];
  thirdAlarmRegister_ = r[kAlarms66];
  tempOff[0] = (r[kLoopStates] & kTemperatureLoopOn) == 0 ? 1 : 0;
  humidityOff = (r[kLoopStates] & kHumidityLoopOn) == 0 ? 1 : 0;
  events = r[kEventStates];
  return true;
}

void CTira::WriteControl() {
  modbus::RtuClient client = Client();
  std::array<std::uint16_t, kControlReadCount> block{};
  if (client.ReadRegisters(kSlave, kControlStart, block, modbus::Attempts::One) != modbus::Outcome::Ok) {
    return;
  }
  const bool temperatureOff = tempOffRequest[0] != 0;
  const bool humidityOffWanted = humidityOffRequest != 0;
  // Any active alarm, register 66's included, is reported with the run command.
  const bool alarm = alarmWord1 != 0 || alarmWord2 != 0 || thirdAlarmRegister_ != 0;
  std::uint16_t command = alarm ? kCommandRunWithAlarm : kCommandRun;
  if (!temperatureOff) command |= kTemperatureLoopOn;
  if (!humidityOffWanted) command |= kHumidityLoopOn;
  block[kCommand] = command;
  const auto wantedEvents = static_cast<std::uint32_t>(eventsRequest.load());
  block[kEventsLow] = static_cast<std::uint16_t>(wantedEvents & 0xFFFF);
  block[kEventsHigh] = static_cast<std::uint16_t>(wantedEvents >> 16);
  block[kReserved3] = 0;
  // A loop that is off keeps the set point the controller has.
  if (!temperatureOff) {
    modbus::FloatToRegisters(tempSPRequest, block[kTemperatureRequest], block[kTemperatureRequest + 1]);
  }
  block[kReserved6] = block[kReserved6 + 1] = 0;
  if (!humidityOffWanted) {
    modbus::FloatToRegisters(humiditySPRequest, block[kHumidityRequest], block[kHumidityRequest + 1]);
  }
  block[kReserved10] = block[kReserved10 + 1] = 0;
  client.WriteRegisters(kSlave, kControlStart, std::span(block).first(kControlWriteCount),
                        modbus::Attempts::One);
}

}  // namespace kelvora::controllers
