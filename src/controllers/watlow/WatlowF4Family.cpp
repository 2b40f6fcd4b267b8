/*
 * Drives one or two controllers over Modbus RTU, with the variant choosing the second loop and
 * what a second controller carries. Each Poll runs a fixed round: read process values, write set
 * points that differ from the held ones, read them back, sync event outputs, write the control
 * mode and read alarms. The first poll writes no set points or events. Instead it takes over the
 * held set points as requests and reads the set point ranges, and it repeats until those range
 * reads succeed. ReadPid, WritePid and ApplyPid move the PID table separately, each through a
 * fresh client.
 */
#include "controllers/watlow/WatlowF4Family.h"

#include <cmath>
#include <cstdio>

namespace kelvora::controllers::watlow {

using modbus::Attempts;
using modbus::Outcome;
using modbus::ToRegister;
using modbus::TruncateToRegisterRange;

namespace {

// Shorthands for the attempt counts. The PID calls use the variant's own count instead.
constexpr Attempts kThree = Attempts::UpToThree;
constexpr Attempts kOne = Attempts::One;

// The forced poll comes after this many ordinary ones.
constexpr int kPollsBetweenForcedPolls = 50;
// A set point within this of the held one is not written again.
constexpr double kSetPointTolerance = 0.05;
// The controller needs this long to store a PID table before it answers again.
constexpr std::chrono::milliseconds kPidStoreTime{500};
// Register counts of the block reads. Each array below is sized by one of them, and the `at`
// lambdas index it relative to the block's first register.
constexpr int kProcessRegisters = 12;
constexpr int kProcessRegistersOneLoop = 4;
constexpr int kEventBlockRegisters = 31;
constexpr int kAlarmRegisters = 5;
constexpr int kPidPairRegisters = 55;
constexpr int kActivePidRegisters = 5;

// Registers hold signed tenths or hundredths: 0xFF9C (-100) read as tenths gives -10.0.
float Tenths(std::uint16_t reg) { return static_cast<float>(modbus::AsSigned(reg)) * 0.1f; }
float Hundredths(std::uint16_t reg) { return static_cast<float>(modbus::AsSigned(reg)) * 0.01f; }
int Signed(std::uint16_t reg) { return modbus::AsSigned(reg); }
// Heat and cool output of a loop shown as one percentage.
float TotalOutput(std::uint16_t heat, std::uint16_t cool) {
  // Heat and cool in hundredths are added, so heat 7550 with cool 0 gives 75.5.
  return static_cast<float>(Signed(heat) + Signed(cool)) * 0.01f;
}

// A set point in tenths, rounded half away from zero as the controllers expect.
int SetPointTenths(double wanted) {
  // Example: 25.34 becomes 253.9 and then 253 tenths; -25.36 becomes -254.1 and then -254.
  return TruncateToRegisterRange((wanted < 0 ? wanted - 0.05 : wanted + 0.05) * 10.0);
}

// Proportional bands in tenths, integral and derivative in hundredths, rounded.
std::uint16_t BandRegister(double value) { return ToRegister((value + 0.05) * 10.0); }
// Band example: 2.56 becomes 26.1 and then 26. Rate example: 0.127 becomes 13.2 and then 13.
std::uint16_t RateRegister(double value) { return ToRegister((value + 0.005) * 100.0); }

// Held 25.0 and wanted 25.04 differ by 0.04, so nothing is written; a wanted 25.1 would be
// written.
bool Differs(double held, double wanted) { return std::fabs(held - wanted) > kSetPointTolerance; }

}  // namespace

// Until InitialiseOnFirstPoll reads the real ranges, both controllers' limits come from the
// variant's initial minimum and maximum, the same for both modes.
CWatlowF4Family::CWatlowF4Family(const ControllerContext& context, const Variant& variant)
    : CSerialController(context), variant_(variant) {
  for (Limits& limits : limits_) {
    limits.spMin = {variant.initialMin, variant.initialMin};
    limits.spMax = {variant.initialMax, variant.initialMax};
    limits.loop2Min = variant.initialMin;
    limits.loop2Max = variant.initialMax;
  }
}

void CWatlowF4Family::Configure() {
  // A loop is reported when either controller carries it. Cascade is offered only on capable
  // variants and then follows useDeviationCascade.
  const auto carries = [&](Loop loop) { return variant_.loop2 == loop || variant_.secondLoop == loop; };
  tempChannels = variant_.tempChannels;
  hasHumidity = carries(Loop::Humidity) ? 1 : 0;
  hasVibration = carries(Loop::Vibration) ? 1 : 0;
  eventCount = variant_.eventCount;
  hasCascade = variant_.cascadeCapable ? useDeviationCascade.load() : 0;
}

modbus::RtuClient CWatlowF4Family::Client() {
  // Default options apply: a stop gives Stopped and is not counted, and a write's echo is read as
  // 5 bytes and then 3.
  return modbus::RtuClient(port(), stopEvent, clock(), errorCount);
}

CWatlowF4Family::LoopFields CWatlowF4Family::Fields(Loop loop) {
  // Any loop other than Humidity, Loop::None included, maps to the vibration values. The members
  // are assigned through even when the struct is const, so writes land in the selected shared
  // values.
  if (loop == Loop::Humidity) {
    return {humidityPV, humidityOutput, humiditySP, humiditySPRequest, humidityOff, humidityOffRequest};
  }
  return {vibrationPV, vibrationOutput, vibrationSP, vibrationSPRequest, vibrationOff, vibrationOffRequest};
}

bool CWatlowF4Family::AdvancePollCounter() {
  // Returns true on every 51st call: calls 1 to 50 only count, and the 51st resets the counter to
  // 0.
  if (++pollCounter_ <= kPollsBetweenForcedPolls) return false;
  pollCounter_ = 0;
  return true;
}

void CWatlowF4Family::Poll() {
  controllerKind = variant_.controllerKind;
  // Only variants with forcedPoll rewrite matching set points, and only for them does the counter
  // advance.
  const bool forced = variant_.forcedPoll && AdvancePollCounter();
  modbus::RtuClient client = Client();

  ReadProcessValues(client);
  // Skipped on the first poll, when no requests have been taken over and the limits are still the
  // initial ones.
  if (!firstPoll_) {
    WriteTemperatureSetPoints(client, forced);
    if (variant_.loop2 != Loop::None) {
      WriteLoopSetPoint(client, kController1, kRegLoop2SetPoint, Fields(variant_.loop2),
                        limits_[0].loop2Min, forced);
    }
    if (variant_.second == SecondController::OneLoop) {
      WriteLoopSetPoint(client, kController2, kRegSetPoint, Fields(variant_.secondLoop),
                        limits_[1].loop2Min, forced);
    } else if (variant_.second == SecondController::TempAndLoop) {
      WriteLoopSetPoint(client, kController2, kRegLoop2SetPoint, Fields(variant_.secondLoop),
                        limits_[1].loop2Min, forced);
    }
  }
  // Read back after the writes, so the held values and the off flags show what the controllers
  // took.
  ReadSetPointsBack(client);
  // Events are written before they are read, so the read reflects this poll's writes.
  if (variant_.eventCount > 0) {
    WriteEvents(client);
    ReadEvents(client);
  }
  WriteControlMode(client);
  ReadAlarms(client);
  // firstPoll_ stays set while any range read fails. The takeover of set points, the forced
  // control-mode write and the initialisation then all repeat on the next poll.
  if (firstPoll_ && InitialiseOnFirstPoll(client)) firstPoll_ = false;
}

// A failed block read leaves the previous values in place.
void CWatlowF4Family::ReadProcessValues(modbus::RtuClient& client) {
  std::array<std::uint16_t, kProcessRegisters> r{};
  const auto at = [&](Register reg) { return r[reg - kRegProcessBlock]; };
  if (client.ReadRegisters(kController1, kRegProcessBlock, r, kThree) == Outcome::Ok) {
    tempPV[0] = Tenths(at(kRegProductPV));
    tempPV[1] = Tenths(at(kRegAirPV));
    // Both temperature channels show the one combined output of the controller.
    tempOutput[0] = tempOutput[1] = TotalOutput(at(kRegHeatOutput), at(kRegCoolOutput));
    if (variant_.loop2 != Loop::None) {
      LoopFields loop = Fields(variant_.loop2);
      loop.pv = Tenths(at(kRegLoop2PV));
      loop.output = Hundredths(at(kRegLoop2Output));
    }
  }
  if (variant_.second == SecondController::OneLoop) {
    // A one-loop second controller is read as only the first 4 registers of the same block. Its
    // loop value sits where the first controller keeps the air value, and its output where it
    // keeps the heat output.
    std::span<std::uint16_t> four(r.data(), kProcessRegistersOneLoop);
    if (client.ReadRegisters(kController2, kRegProcessBlock, four, kThree) == Outcome::Ok) {
      LoopFields loop = Fields(variant_.secondLoop);
      loop.pv = Tenths(at(kRegAirPV));
      loop.output = Hundredths(at(kRegHeatOutput));
    }
  } else if (variant_.second == SecondController::TempAndLoop) {
    // Reuses `r` to fill channels 2 and 3 and the second loop from the second controller.
    if (client.ReadRegisters(kController2, kRegProcessBlock, r, kThree) == Outcome::Ok) {
      tempPV[2] = Tenths(at(kRegProductPV));
      tempPV[3] = Tenths(at(kRegAirPV));
      tempOutput[2] = tempOutput[3] = TotalOutput(at(kRegHeatOutput), at(kRegCoolOutput));
      LoopFields loop = Fields(variant_.secondLoop);
      loop.pv = Tenths(at(kRegLoop2PV));
      loop.output = Hundredths(at(kRegLoop2Output));
    }
  }
}

void CWatlowF4Family::WriteTemperatureSetPoints(modbus::RtuClient& client, bool forced) {
  // Any non-zero mode counts as mode 1, which indexes the off request and the limits.
  const int mode = controlMode.load() == 0 ? 0 : 1;
  const bool both = variant_.second == SecondController::TempAndLoop;
  // An off request writes the lowest set point instead of the wanted one and skips the normal
  // write for this poll.
  if (tempOffRequest[mode].load() != 0) {
    // Off is the lowest set point the controller takes.
    bool done = client.WriteRegister(kController1, kRegSetPoint,
                                     ToRegister(limits_[0].spMin[mode]), kThree) == Outcome::Ok;
    // The second controller's result does not decide whether the request is cleared.
    if (both) {
      client.WriteRegister(kController2, kRegSetPoint, ToRegister(limits_[1].spMin[mode]), kThree);
    }
    // On success the request becomes the off value in degrees (the limits are tenths, hence ×
    // 0.1). The next poll then finds held and wanted equal and writes nothing.
    if (done) {
      tempOffRequest[mode] = 0;
      tempSPRequest = static_cast<float>(limits_[0].spMin[mode] * 0.1);
    }
    return;
  }
  // Both controllers are given the same tempSPRequest; only their held values and limits differ.
  WriteTemperatureSetPoint(client, kController1, mode, tempSP[mode], limits_[0], forced);
  if (both) WriteTemperatureSetPoint(client, kController2, mode, tempSP[2 + mode], limits_[1], forced);
}

void CWatlowF4Family::WriteTemperatureSetPoint(modbus::RtuClient& client, std::uint8_t slave, int mode,
                                               SharedFloat& held, const Limits& limits, bool forced) {
  const double wanted = tempSPRequest.load();
  // A forced poll writes even when held and wanted agree.
  if (!forced && !Differs(held.load(), wanted)) return;
  int value = SetPointTenths(wanted);
  // Clamped to the mode's range in tenths: with limits -401 to 1800, a wanted 200.0 becomes 2000
  // and is sent as 1800.
  if (value < limits.spMin[mode]) value = limits.spMin[mode];
  if (value > limits.spMax[mode]) value = limits.spMax[mode];
  client.WriteRegister(slave, kRegSetPoint, ToRegister(value), kThree);
}

void CWatlowF4Family::WriteLoopSetPoint(modbus::RtuClient& client, std::uint8_t slave, std::uint16_t reg,
                                        const LoopFields& loop, int minimum, bool forced) {
  // Off handling is the same as for temperature, with `minimum` as the off value.
  if (loop.offRequest.load() != 0) {
    if (client.WriteRegister(slave, reg, ToRegister(minimum), kThree) == Outcome::Ok) {
      loop.offRequest = 0;
      loop.request = static_cast<float>(minimum * 0.1);
    }
    return;
  }
  const double wanted = loop.request.load();
  if (!forced && !Differs(loop.sp.load(), wanted)) return;
  // Second loops (vibration, humidity) are raised to their minimum but not capped.
  int value = TruncateToRegisterRange((wanted + 0.05) * 10.0);
  if (value < minimum) value = minimum;
  client.WriteRegister(slave, reg, ToRegister(value), kThree);
}

void CWatlowF4Family::ReadSetPointsBack(modbus::RtuClient& client) {
  // Here mode 0 means any control mode below 1.
  const int mode = controlMode.load() < 1 ? 0 : 1;
  std::array<std::uint16_t, kSetPointBlockSize> r{};
  const auto at = [&](Register reg) { return r[reg - kRegSetPoint]; };
  if (client.ReadRegisters(kController1, kRegSetPoint, r, kThree) == Outcome::Ok) {
    const int held = Signed(at(kRegSetPoint));
    tempSP[mode] = Tenths(at(kRegSetPoint));
    // A mode counts as off when the held value is at or below that mode's minimum. With spMin
    // -401, a held -401 is off.
    tempOff[0] = limits_[0].spMin[0] >= held ? 1 : 0;
    tempOff[1] = limits_[0].spMin[1] >= held ? 1 : 0;
    if (variant_.loop2 != Loop::None) {
      LoopFields loop = Fields(variant_.loop2);
      loop.sp = Tenths(at(kRegLoop2SetPointHeld));
      // The second loop counts as off only when it holds exactly its minimum.
      const int off = Signed(at(kRegLoop2SetPointHeld)) == limits_[0].loop2Min ? 1 : 0;
      // With one controller, the single second-loop flag is copied to both vibration and humidity.
      if (TwoControllers()) {
        loop.off = off;
      } else {
        vibrationOff = off;
        humidityOff = off;
      }
    }
  }
  if (TwoControllers() &&
      client.ReadRegisters(kController2, kRegSetPoint, r, kThree) == Outcome::Ok) {
    LoopFields loop = Fields(variant_.secondLoop);
    if (variant_.second == SecondController::OneLoop) {
      loop.sp = Tenths(at(kRegSetPoint));
      loop.off = Signed(at(kRegSetPoint)) == limits_[1].loop2Min ? 1 : 0;
    } else {
      const int held = Signed(at(kRegSetPoint));
      tempSP[2 + mode] = Tenths(at(kRegSetPoint));
      tempOff[2] = limits_[1].spMin[0] >= held ? 1 : 0;
      tempOff[3] = limits_[1].spMin[1] >= held ? 1 : 0;
      loop.sp = Tenths(at(kRegLoop2SetPointHeld));
      loop.off = Signed(at(kRegLoop2SetPointHeld)) == limits_[1].loop2Min ? 1 : 0;
    }
  }
  // These copies come after the reads, so a failed read leaves the requests at the last values
  // read.
  if (firstPoll_) {
    // Take over whatever the controller holds, so the first writes change nothing.
    tempSPRequest = tempSP[mode].load();
    vibrationSPRequest = vibrationSP.load();
    humiditySPRequest = humiditySP.load();
  }
  // Outside mode 0 the product set point shows as 0. In mode 0 the cascade air set point fills the
  // air slot.
  if (controlMode.load() != 0) {
    tempSP[0] = 0;
  } else {
    std::array<std::uint16_t, 1> air{};
    if (client.ReadRegisters(kController1, kRegCascadeAirSetPoint, air, kThree) == Outcome::Ok) {
      tempSP[1] = Tenths(air[0]);
    }
  }
}

void CWatlowF4Family::WriteEvents(modbus::RtuClient& client) {
  const auto outputRegister = [](int k) {
    // Output k uses k modulo kEventsPerController, and the outputs sit kEventStride registers
    // apart from kRegEventOutput0.
    return static_cast<std::uint16_t>(kRegEventOutput0 + kEventStride * (k % kEventsPerController));
  };
  // Outputs below kEventsPerController belong to controller 1 and the rest to controller 2.
  const auto controllerOf = [](int k) { return k < kEventsPerController ? kController1 : kController2; };
  // A clear request zeroes every output and the wanted bits in one pass.
  if (clearEventsRequest.load() != 0) {
    for (int k = 0; k < variant_.eventCount; ++k) {
      client.WriteRegister(controllerOf(k), outputRegister(k), 0, kThree);
    }
    clearEventsRequest = 0;
    eventsRequest = 0;
    return;
  }
  const int wanted = eventsRequest.load();
  // Only outputs whose wanted bit differs from the known state are written. Known 0b0101 and
  // wanted 0b0110 give changed 0b0011, so outputs 0 and 1 are written.
  const int changed = events.load() ^ wanted;
  // Nothing is written on the first poll.
  if (changed == 0 || firstPoll_) return;
  for (int k = 0; k < variant_.eventCount; ++k) {
    if (changed & (1 << k)) {
      client.WriteRegister(controllerOf(k), outputRegister(k), (wanted >> k) & 1, kThree);
    }
  }
  // The known state takes the wanted bits after the writes, and ReadEvents then replaces them with
  // what the controllers report.
  events = wanted;
}

void CWatlowF4Family::ReadEvents(modbus::RtuClient& client) {
  // Integer division: an event count below kEventsPerController reads no controller.
  const int controllers = variant_.eventCount / kEventsPerController;
  std::array<std::uint16_t, kEventBlockRegisters> r{};
  for (int c = 0; c < controllers; ++c) {
    const std::uint8_t slave = c == 0 ? kController1 : kController2;
    // Outputs 0-3 come from the block at 2000, outputs 4-7 from the block at 2040.
    for (int half = 0; half < 2; ++half) {
      const auto start = static_cast<std::uint16_t>(half == 0 ? kRegEventOutput0 : kRegEventOutput4);
      if (client.ReadRegisters(slave, start, r, kThree) != Outcome::Ok) continue;
      const int firstBit = c * kEventsPerController + half * 4;
      // Only the four bits this block covers are cleared and refilled, starting at firstBit; for c
      // 0 and half 1 these are bits 4 to 7.
      int bits = events.load() & ~(0xF << firstBit);
      for (int k = 0; k < 4; ++k) {
        // Each output's state is the first register of its stride.
        if (r[k * kEventStride] != 0) bits |= 1 << (firstBit + k);
      }
      events = bits;
    }
  }
}

void CWatlowF4Family::WriteControlMode(modbus::RtuClient& client) {
  const int wanted = controlModeRequest.load();
  // The mode is written on every first poll and whenever the request differs from the mode in use.
  if (!firstPoll_ && wanted == controlMode.load()) return;
  const bool cascade = useDeviationCascade.load() != 0;
  // A request of 1 gives register value 0. Any other request gives 2 with deviation cascade and 1
  // without.
  const std::uint16_t value = wanted == 1 ? 0 : (cascade ? 2 : 1);
  client.WriteRegister(kController1, kRegControlMode, value, kThree);
  if (cascade && wanted == 0) {
    // Stored in tenths; the low limit is an offset below the product set point.
    const platform::IniFile ini = Ini();
    // Both keys default to 100. The low value is negated whatever its stored sign, so 150 and -150
    // both go out as -150. Each write is tried once.
    const int low = ini.GetInt("Watlow", "Cascade Min", 100);
    client.WriteRegister(kController1, kRegCascadeLow, ToRegister(-std::fabs(static_cast<double>(low))), kOne);
    const int high = ini.GetInt("Watlow", "Cascade Max", 100);
    client.WriteRegister(kController1, kRegCascadeHigh, ToRegister(high), kOne);
  }
  controlMode = wanted;
}

void CWatlowF4Family::ReadAlarms(modbus::RtuClient& client) {
  std::array<std::uint16_t, kAlarmRegisters> r{};
  // All kAlarmRegisters words are read, but only the two alarm words are kept.
  if (client.ReadRegisters(kController1, kRegAlarmWord1, r, kThree) == Outcome::Ok) {
    alarmWord1 = Signed(r[0]);
    alarmWord2 = Signed(r[kRegAlarmWord2 - kRegAlarmWord1]);
  }
}

CWatlowF4Family::Limits CWatlowF4Family::LimitsFromRangeBlock(std::span<const std::uint16_t> block,
                                                              int belowRange) {
  const auto at = [&](Register reg) { return Signed(block[reg - kRegAirRangeLow]); };
  Limits limits;
  // Example: a product range low of -400 gives spMin -401, one tenth below the range. The highs
  // are taken as they are.
  limits.spMin = {at(kRegProductRangeLow) - belowRange, at(kRegAirRangeLow) - belowRange};
  limits.spMax = {at(kRegProductRangeHigh), at(kRegAirRangeHigh)};
  limits.loop2Min = at(kRegLoop2RangeLow) - belowRange;
  limits.loop2Max = at(kRegLoop2RangeHigh);
  return limits;
}

bool CWatlowF4Family::InitialiseOnFirstPoll(modbus::RtuClient& client) {
  // On every first-poll attempt, each of these four registers is set to 1 before the range read.
  for (Register reg : {kRegFirstPollInit901, kRegFirstPollInit606, kRegFirstPollInit616, kRegFirstPollInit626}) {
    client.WriteRegister(kController1, reg, 1, kThree);
  }
  // The lowest set point a controller takes is one tenth below its range: writing it
  // switches the loop off.
  constexpr int kBelowRange = 1;
  std::array<std::uint16_t, kRangeBlockSize> r{};
  // Any failed range read returns before limits_ changes, so the limits are replaced all together
  // or not at all.
  if (client.ReadRegisters(kController1, kRegAirRangeLow, r, kThree) != Outcome::Ok) return false;
  const Limits first = LimitsFromRangeBlock(r, kBelowRange);
  // Without a second controller, the second limits stay as they are.
  Limits second = limits_[1];
  if (variant_.second == SecondController::OneLoop) {
    std::array<std::uint16_t, 2> range{};
    if (client.ReadRegisters(kController2, kRegAirRangeLow, range, kThree) != Outcome::Ok) return false;
    // For a one-loop controller the first two range registers give the loop's low and high, stored
    // only as its loop2 limits.
    second.loop2Min = Signed(range[0]) - kBelowRange;
    second.loop2Max = Signed(range[1]);
  } else if (variant_.second == SecondController::TempAndLoop) {
    if (client.ReadRegisters(kController2, kRegAirRangeLow, r, kThree) != Outcome::Ok) return false;
    second = LimitsFromRangeBlock(r, kBelowRange);
  }
  limits_ = {first, second};
  return true;
}

// ---- PID table ----

bool CWatlowF4Family::ReadPidSet(modbus::RtuClient& client, std::uint8_t slave, std::uint16_t reg, int set) {
  std::array<std::uint16_t, kActivePidRegisters> r{};
  if (client.ReadRegisters(slave, reg, r, variant_.pidAttempts) != Outcome::Ok) return false;
  pidP[set] = Tenths(r[0]);
  pidI[set] = Hundredths(r[2]);
  pidD[set] = Hundredths(r[4]);
  return true;
}

void CWatlowF4Family::ReadPidPair(modbus::RtuClient& client, std::uint8_t slave, std::uint16_t base,
                                  int firstSet) {
  std::array<std::uint16_t, kPidPairRegisters> r{};
  if (client.ReadRegisters(slave, base, r, variant_.pidAttempts) != Outcome::Ok) return;
  for (int s = 0; s < 2; ++s) {
    // Set s starts s × kPidSetStride registers into the 55-register block.
    const int at = s * kPidSetStride;
    pidP[firstSet + s] = Tenths(r[at]);
    pidI[firstSet + s] = Hundredths(r[at + 2]);
    pidD[firstSet + s] = Hundredths(r[at + 4]);
  }
}

void CWatlowF4Family::ReadPid() {
  modbus::RtuClient client = Client();
  // Slots 0 and 1 come from controller 1's first pair block, and slots 2 and 3 from its second.
  ReadPidPair(client, kController1, kRegPidSet1Base, 0);
  ReadPidPair(client, kController1, kRegPidSet3Base, 2);
  // The active set goes to slot 4 with two controllers or a vibration loop, and to slot 5 with a
  // humidity loop. Otherwise slot 4 is zeroed and slot 5 is left as it is.
  if (TwoControllers() || variant_.loop2 == Loop::Vibration) {
    ReadPidSet(client, kController1, kRegActivePid, 4);
  } else if (variant_.loop2 == Loop::Humidity) {
    ReadPidSet(client, kController1, kRegActivePid, 5);
  } else {
    pidP[4] = pidI[4] = pidD[4] = 0;
  }
  // The cascade limits, in tenths, are read only when the variant is capable and cascade is
  // enabled.
  if (variant_.cascadeCapable && useDeviationCascade.load() != 0) {
    std::array<std::uint16_t, 2> r{};
    if (client.ReadRegisters(kController1, kRegCascadeLow, r, variant_.pidAttempts) == Outcome::Ok) {
      cascadeLow = Tenths(r[0]);
      cascadeHigh = Tenths(r[1]);
    }
  }
  // Controller 2's pair fills slots 5 and 6, after slot 5 may have been set above.
  if (TwoControllers()) ReadPidPair(client, kController2, kRegPidSet3Base, 5);
}

void CWatlowF4Family::WritePidPair(modbus::RtuClient& client, std::uint8_t slave, std::uint16_t base,
                                   int firstSet) {
  for (int s = 0; s < 2; ++s) {
    const auto reg = static_cast<std::uint16_t>(base + s * kPidSetStride);
    client.WriteRegister(slave, reg, BandRegister(pidP[firstSet + s].load()), variant_.pidAttempts);
    client.WriteRegister(slave, reg + 2, RateRegister(pidI[firstSet + s].load()), variant_.pidAttempts);
    client.WriteRegister(slave, reg + 4, RateRegister(pidD[firstSet + s].load()), variant_.pidAttempts);
  }
}

void CWatlowF4Family::WritePidSetUnrounded(modbus::RtuClient& client, int set) {
  // Truncated, not rounded: a P of 2.56 becomes 25.6 and is sent as 25, where BandRegister gives
  // 26.
  client.WriteRegister(kController1, kRegActivePid, ToRegister(pidP[set].load() * 10.0), variant_.pidAttempts);
  client.WriteRegister(kController1, kRegActivePid + 2, ToRegister(pidI[set].load() * 100.0), variant_.pidAttempts);
  client.WriteRegister(kController1, kRegActivePid + 4, ToRegister(pidD[set].load() * 100.0), variant_.pidAttempts);
}

void CWatlowF4Family::SaveSettings(modbus::RtuClient& client, std::uint8_t slave) {
  if (client.WriteRegister(slave, kRegSaveSettings, 0, variant_.pidAttempts) == Outcome::Ok) {
    // The store wait follows only a save write the controller confirmed.
    clock().SleepFor(kPidStoreTime);
  }
}

void CWatlowF4Family::WritePid() {
  modbus::RtuClient client = Client();
  WritePidPair(client, kController1, kRegPidSet1Base, 0);
  WritePidPair(client, kController1, kRegPidSet3Base, 2);
  if (variant_.cascadeCapable && useDeviationCascade.load() != 0) {
    const platform::IniFile ini = Ini();
    char text[32];
    // The limits go out in tenths: 12.5 becomes 125, and the low one is sent as -125. The ini
    // keeps the value before negation, rounded by %.0f, for WriteControlMode to reuse.
    const double low = cascadeLow.load() * 10.0;
    client.WriteRegister(kController1, kRegCascadeLow, ToRegister(-std::fabs(low)), variant_.pidAttempts);
    std::snprintf(text, sizeof text, "%.0f", low);
    ini.WriteString("Watlow", "Cascade Min", text);
    const double high = cascadeHigh.load() * 10.0;
    client.WriteRegister(kController1, kRegCascadeHigh, ToRegister(high), variant_.pidAttempts);
    std::snprintf(text, sizeof text, "%.0f", high);
    ini.WriteString("Watlow", "Cascade Max", text);
  }
  if (TwoControllers() || variant_.loop2 == Loop::Vibration) {
    WritePidSetUnrounded(client, 4);
  } else if (variant_.loop2 == Loop::Humidity) {
    WritePidSetUnrounded(client, 5);
  }
  // Controller 1 is saved after all its writes. Controller 2 is written and saved after that.
  SaveSettings(client, kController1);
  if (TwoControllers()) {
    WritePidPair(client, kController2, kRegPidSet3Base, 5);
    SaveSettings(client, kController2);
  }
}

void CWatlowF4Family::ApplyPid() {
  modbus::RtuClient client = Client();
  // Writes slot 4 to the active set with one attempt per register, rounded as WritePidPair does,
  // and without a save.
  client.WriteRegister(kController1, kRegActivePid, BandRegister(pidP[4].load()), kOne);
  client.WriteRegister(kController1, kRegActivePid + 2, RateRegister(pidI[4].load()), kOne);
  client.WriteRegister(kController1, kRegActivePid + 4, RateRegister(pidD[4].load()), kOne);
}

}  // namespace kelvora::controllers::watlow
