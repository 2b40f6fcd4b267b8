#include "controllers/WatlowF4P.h"

#include <algorithm>
#include <cmath>

namespace kelvora::controllers {

using modbus::Attempts;
using modbus::Outcome;
using namespace watlow;

namespace {

constexpr Variant kVariant{
    .controllerKind = 4, .tempChannels = 2, .eventCount = 0, .cascadeCapable = false,
    .forcedPoll = false, .loop2 = Loop::None, .second = SecondController::None,
    .secondLoop = Loop::None, .pidAttempts = Attempts::One, .initialMin = 0, .initialMax = 0};

// Mode register values.
constexpr std::uint16_t kF4PCascadeOn = 5;
constexpr std::uint16_t kF4PCascadeOff = 0;
// The band is never narrower than this on either side of the set point.
constexpr float kMinimumDeviation = 0.5f;
constexpr float kBandTolerance = 0.05f;

}  // namespace

CWatlowF4P::CWatlowF4P(const ControllerContext& context) : CWatlowF4Family(context, kVariant) {}

void CWatlowF4P::WriteTemperatureSetPoints(modbus::RtuClient& client, bool forced) {
  const int mode = controlModeRequest.load() == 0 ? 0 : 1;
  if (tempOffRequest[mode].load() != 0) {
    // The F4P has no off set point: the request is only acknowledged.
    tempOffRequest[mode] = 0;
    return;
  }
  if (mode == 0) tempOff[0] = 0;
  WriteTemperatureSetPoint(client, kController1, mode, tempSP[mode], limits_[0], forced);
  if (mode == 0) WriteCascadeBand(client);
}

void CWatlowF4P::WriteCascadeBand(modbus::RtuClient& client) {
  const float wanted = tempSPRequest.load();
  const float d = std::max(std::fabs(tempDeviation.load()), kMinimumDeviation);
  float low = wanted - d;
  float high = wanted + d;
  if (useDeviationCascade.load() == 0) {
    low = std::max(low, static_cast<float>(limits_[0].spMin[0] * 0.1));
    high = std::min(high, static_cast<float>(limits_[0].spMax[0] * 0.1));
  }
  // Each limit moves only while it stays on its side of the other one as the
  // controller holds it; a band that jumps past itself settles over two polls.
  if (std::fabs(low - lastLow_) > kBandTolerance && low < lastHigh_ &&
      client.WriteRegister(kController1, kRegCascadeLow, modbus::ToRegister(low * 10.0),
                           Attempts::UpToThree) == Outcome::Ok) {
    lastLow_ = low;
  }
  if (std::fabs(high - lastHigh_) > kBandTolerance && lastLow_ < high &&
      client.WriteRegister(kController1, kRegCascadeHigh, modbus::ToRegister(high * 10.0),
                           Attempts::UpToThree) == Outcome::Ok) {
    lastHigh_ = high;
  }
}

void CWatlowF4P::ReadSetPointsBack(modbus::RtuClient& client) {
  const int mode = controlModeRequest.load() == 0 ? 0 : 1;
  std::array<std::uint16_t, kSetPointBlockSize> r{};
  if (client.ReadRegisters(kController1, kRegSetPoint, r, Attempts::UpToThree) != Outcome::Ok) return;
  tempSP[mode] = static_cast<float>(modbus::AsSigned(r[0])) * 0.1f;
  tempSP[1 - mode] = 0;
  if (firstPoll_) tempSPRequest = tempSP[mode].load();
}

void CWatlowF4P::WriteControlMode(modbus::RtuClient& client) {
  const int wanted = controlModeRequest.load();
  if (!firstPoll_ && wanted == controlMode.load()) return;
  client.WriteRegister(kController1, kRegF4PControlMode, wanted == 0 ? kF4PCascadeOn : kF4PCascadeOff,
                       Attempts::UpToThree);
  controlMode = wanted;
}

bool CWatlowF4P::InitialiseOnFirstPoll(modbus::RtuClient& client) {
  for (Register reg : {kRegF4PFirstPollInit, kRegFirstPollInit901, kRegFirstPollInit606,
                       kRegFirstPollInit616, kRegFirstPollInit626}) {
    client.WriteRegister(kController1, reg, 1, Attempts::UpToThree);
  }
  std::array<std::uint16_t, kRangeBlockSize> r{};
  if (client.ReadRegisters(kController1, kRegAirRangeLow, r, Attempts::UpToThree) != Outcome::Ok) {
    return false;
  }
  // The F4P takes its range ends themselves as set points.
  limits_[0] = LimitsFromRangeBlock(r, 0);
  std::array<std::uint16_t, 1> mode{};
  if (client.ReadRegisters(kController1, kRegF4PControlMode, mode, Attempts::UpToThree) == Outcome::Ok) {
    controlMode = mode[0] == kF4PCascadeOff ? 1 : 0;
  }
  return true;
}

}  // namespace kelvora::controllers
