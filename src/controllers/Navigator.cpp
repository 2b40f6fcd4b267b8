#include "controllers/Navigator.h"

#include <chrono>
#include <cmath>

#include "controllers/ascii/CommandFormat.h"
#include "controllers/ascii/ReplyParsers.h"

namespace kelvora::controllers {
namespace {

constexpr std::string_view kNoReply = "BAD!\r";
constexpr int kAttempts = 3;
constexpr int kOutputs = 8;
// The controller takes a written value into effect before it reads back correctly.
constexpr std::chrono::milliseconds kSettlePause{100};
// Outputs that stay as the profile wants them at start and on a clear.
constexpr int kKeptOnClear = 0xD0;

}  // namespace

std::string CNavigator::ReadLine() { return NextReply(ascii::CrReplyEnd, kNoReply); }

std::optional<float> CNavigator::ReadNumber() {
  const auto value = ascii::ParseNavigatorTenths(ReadLine());
  if (!value) return std::nullopt;
  return static_cast<float>(*value);
}

bool CNavigator::ReadNumberInto(std::string_view command, SharedFloat& into) {
  return Attempt(kAttempts, [&] {
    Send(command);
    const auto value = ReadNumber();
    if (value) into = *value;
    return value.has_value();
  });
}

void CNavigator::Poll() {
  AdvancePhase();
  controllerKind = kKind;

  ReadNumberInto("PV01\r", tempPV[0]);
  ReadNumberInto("PV03\r", tempPV[1]);
  ReadNumberInto("PV02\r", humidityPV);

  if (!firstPoll()) {
    WriteTemperature();
    WriteHumidity();
  }
  ReadBack();

  if (Due(5)) ReadEvents();
  if ((clearEventsRequest != 0 && events != 0) || firstPoll()) {
    eventsRequest &= kKeptOnClear;
    // The outputs' real states are not trusted: each is written at the next chance, so
    // one the profile wants on from the start is really switched on.
    eventSync_.ForgetAll();
    clearEventsRequest = 0;
  }
  if (!firstPoll()) WriteEvents();
  EndFirstPoll();
}

void CNavigator::WriteSetPoint(std::string_view write, std::string_view readBack, float value,
                               SharedFloat& held) {
  Send(ascii::NavigatorWrite(write, value));
  Wait(kSettlePause);
  Send(readBack);
  if (const auto read = ReadNumber()) {
    held = *read;
  } else {
    ++errorCount;
  }
}

void CNavigator::WriteTemperature() {
  if (tempOffRequest[0] == 0) {
    if (tempOff[0] != 0) {
      Send("STRM\r");
      tempOff[0] = 0;
      tempOff[1] = 0;
    }
    controlMode = static_cast<int>(controlModeRequest);
    const float wanted = tempSPRequest;
    if (std::fabs(tempSP[0] - wanted) > kSetPointTolerance) {
      WriteSetPoint("MANWSP3W", "MANRSP3R\r", wanted, tempSP[0]);
    }
    // Set point 1 (the air) keeps the segment's deviation from the product in mode 0.
    const float air = controlMode == 0 ? wanted + tempDeviation : wanted;
    if (std::fabs(air - tempSP[1]) > kSetPointTolerance) {
      WriteSetPoint("MANWSP1W", "MANRSP1R\r", air, tempSP[1]);
    }
  } else if (tempOff[0] == 0) {
    Send("STPA\r");
    tempOff[0] = 1;
    tempOff[1] = 1;
  }
}

void CNavigator::WriteHumidity() {
  if (humidityOffRequest == 0) {
    humidityOff = 0;
    const float wanted = humiditySPRequest;
    if (std::fabs(humiditySP - wanted) > kSetPointTolerance) {
      WriteSetPoint("MANWSP2W", "MANRSP2R\r", wanted, humiditySP);
    }
  } else if (humidityOff == 0) {
    // The controller has no humidity-off command: the loop is only marked off.
    humidityOff = 1;
    humiditySPRequest = 0;
  }
}

void CNavigator::ReadBack() {
  if ((pollPhase() == 1 && tempOff[0] == 0) || firstPoll()) ReadNumberInto("MANRSP1R\r", tempSP[1]);
  if (Due(1)) ReadNumberInto("MANRSP3R\r", tempSP[0]);
  if (Due(3)) ReadNumberInto("MANRSP2R\r", humiditySP);
}

bool CNavigator::ReadEvents() {
  Send("MANREVAR\r");
  const auto states = ascii::ParseNavigatorInteger(ReadLine());
  if (!states) return false;
  events = *states;
  eventSync_.Known(0xFF);
  return true;
}

void CNavigator::WriteEvents() {
  for (int k = 0; k < kOutputs; ++k) {
    const int bit = 1 << k;
    if ((eventSync_.ToWrite(events, eventsRequest) & bit) == 0) continue;
    const bool on = (eventsRequest & bit) != 0;
    Send("MANWEV" + std::to_string(k + 1) + "W " + (on ? "1" : "0") + "\r");
    Wait(kSettlePause);
    // The read-back is the truth for every output, so later ones are judged by it.
    ReadEvents();
  }
}

}  // namespace kelvora::controllers
