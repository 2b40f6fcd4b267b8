/*
 * Drives the controller with text commands ending in CR. Plain replies are checked with
 * IsSystemsPlusOk, and values are parsed from replies that end at OkReplyEnd. Each Poll reads the
 * two temperature channels and humidity, then writes temperature and humidity set points from the
 * second poll on. Set points and event states are read back only on their due phases, and event
 * writes are skipped on the event-reading phase and on the first poll. A refused write adds to
 * errorCount, reads go through Attempt with three tries, and ReadPid fills fuzzy_ set by set.
 */
#include "controllers/SystemsPlus.h"

#include <cmath>

#include "controllers/ascii/CommandFormat.h"
#include "controllers/ascii/ReplyParsers.h"

namespace kelvora::controllers {
namespace {

constexpr std::string_view kNoReply = "Error\r";
constexpr int kAttempts = 3;
constexpr int kOutputs = 8;
// On a clear, only bits 4, 6 and 7 of eventsRequest survive (0xD0 is binary 1101 0000), which are
// event 5, the lights and the circulators.
constexpr int kKeptOnClear = 0xD0;
// "read events" reports events 1 to 6 (bits 0 to 5); lights and circulators are not in it.
constexpr int kReportedEvents = 0x3F;
constexpr int kPhaseEvents = 5;

constexpr std::string_view kFuzzyParameterNames[CSystemsPlus::kFuzzyParameters] = {
    "heat cycle time", "cool cycle time", "heat sensitivity", "cool sensitivity",
    "heat max power",  "cool max power",  "heat min time",    "cool min time",
    "heat stage delay", "cool stage delay", "dead band",
};

std::string SetPoint(int number, float value) {
  return "set setpoint " + std::to_string(number) + " = " + ascii::FormatFixed(value, 2) + "\r";
}

}  // namespace

std::string CSystemsPlus::ReadLine() { return NextReply(ascii::CrReplyEnd, kNoReply); }

bool CSystemsPlus::Command(const std::string& command) {
  Send(command);
  return ascii::IsSystemsPlusOk(ReadLine());
}

bool CSystemsPlus::ReadValueInto(std::string_view command, SharedFloat& into) {
  Send(command);
  // Values come back in a reply that ends at OkReplyEnd, not in the CR line ReadLine reads; into
  // is left as it was when the reply does not parse.
  const auto value = ascii::ParseSystemsPlusValue(NextReply(ascii::OkReplyEnd, kNoReply));
  if (value) into = static_cast<float>(*value);
  return value.has_value();
}

void CSystemsPlus::Poll() {
  AdvancePhase();
  controllerKind = kKind;

  Attempt(kAttempts, [&] { return ReadValueInto("read pv 1\r", tempPV[0]); });
  Attempt(kAttempts, [&] { return ReadValueInto("read pv 2\r", tempPV[1]); });
  Attempt(kAttempts, [&] { return ReadValueInto("read pv 3\r", humidityPV); });

  if (!firstPoll()) {
    WriteTemperature();
    WriteHumidity();
  }
  if (Due(1)) {
    Attempt(kAttempts, [&] {
      if (!ReadValueInto("read setpoint 1\r", tempSP[0])) return false;
      // The one value read fills both held slots, so the mode 1 slot matches mode 0 after each
      // read-back.
      tempSP[1] = static_cast<float>(tempSP[0]);
      return true;
    });
  }
  if (Due(3)) Attempt(kAttempts, [&] { return ReadValueInto("read setpoint 2\r", humiditySP); });

  // On the event-reading phase the outputs are only read, and the first poll writes none of them.
  if (pollPhase() != kPhaseEvents && !firstPoll()) WriteEvents();
  if (Due(kPhaseEvents)) ReadEvents();
  EndFirstPoll();
}

void CSystemsPlus::WriteTemperature() {
  if (tempOffRequest[0] == 0) {
    if (tempOff[0] != 0) {
      if (Command("start system\r")) {
        tempOff[0] = 0;
        tempOff[1] = 0;
      } else {
        ++errorCount;
      }
    }
    // controlMode follows its request only while temperature is on, and the air set point below
    // depends on it.
    controlMode = static_cast<int>(controlModeRequest);
    const float wanted = tempSPRequest;
    if (std::fabs(tempSP[0] - wanted) > kSetPointTolerance) {
      if (Command(SetPoint(3, wanted))) {
        tempSP[0] = wanted;
      } else {
        ++errorCount;
      }
    }
    // Set point 1 (the air) keeps the segment's deviation from the product in mode 0.
    const float air = controlMode == 0 ? wanted + tempDeviation : wanted;
    // Example: a product request of 50.0 with a deviation of -5.0 in mode 0 gives an air value of
    // 45.0, which is sent only when it differs from tempSP[1] by more than kSetPointTolerance.
    if (std::fabs(air - tempSP[1]) > kSetPointTolerance) {
      if (Command(SetPoint(1, air))) {
        tempSP[1] = air;
      } else {
        ++errorCount;
      }
    }
  } else if (tempOff[0] == 0) {
    if (Command("stop system\r")) {
      tempOff[0] = 1;
      tempOff[1] = 1;
    } else {
      ++errorCount;
    }
  }
}

void CSystemsPlus::WriteHumidity() {
  if (humidityOffRequest == 0) {
    const float wanted = humiditySPRequest;
    if (std::fabs(humiditySP - wanted) > kSetPointTolerance) {
      if (Command(SetPoint(2, wanted))) {
        humidityOff = 0;
        humiditySP = wanted;
      } else {
        ++errorCount;
      }
    }
  } else if (humidityOff == 0) {
    // There is no humidity-off command: the loop is only marked off.
    humidityOff = 1;
    humiditySPRequest = 0;
  }
}

void CSystemsPlus::WriteEvents() {
  // A clear acts only while some output is on; after ForgetAll no output counts as known to
  // EventSync, so the kept bits are sent again.
  if (clearEventsRequest != 0 && events != 0) {
    eventsRequest &= kKeptOnClear;
    eventSync_.ForgetAll();
    clearEventsRequest = 0;
  }
  const int wanted = eventsRequest;
  const int toWrite = eventSync_.ToWrite(events, wanted);
  for (int k = 0; k < kOutputs; ++k) {
    const int bit = 1 << k;
    if ((toWrite & bit) == 0) continue;
    const bool on = (wanted & bit) != 0;
    const std::string state = on ? "true" : "false";
    std::string command;
    if (k < 6) {
      command = "set event " + std::to_string(k + 1) + " = " + state + "\r";
    } else if (k == 6) {
      command = "set lights = " + state + "\r";
    } else {
      command = "set circulators = " + state + "\r";
    }
    // events changes only on an OK reply, and a refused output is not marked Known.
    if (Command(command)) {
      events = on ? (events | bit) : (events & ~bit);
      eventSync_.Known(bit);
    }
  }
}

void CSystemsPlus::ReadEvents() {
  Attempt(kAttempts, [&] {
    Send("read events\r");
    const auto states = ascii::ParseSystemsPlusEvents(NextReply(ascii::OkReplyEnd, kNoReply));
    if (!states) return false;
    // Only bits 0 to 5 are replaced; the lights and circulators keep the states last written.
    events = (events & ~kReportedEvents) | *states;
    eventSync_.Known(kReportedEvents);
    return true;
  });
}

void CSystemsPlus::ReadPid() {
  for (int s = 0; s < kFuzzySets; ++s) {
    // Each set is selected with edit fuzzy before its parameters are read, and the reply to that
    // selection is not checked.
    Send("edit fuzzy " + std::to_string(s + 1) + "\r");
    ReadLine();
    for (int p = 0; p < kFuzzyParameters; ++p) {
      const std::string command =
          "edit read fuzzy " + std::string(kFuzzyParameterNames[p]) + "\r";
      Send(command);
      const auto value = ascii::ParseSystemsPlusValue(NextReply(ascii::OkReplyEnd, kNoReply));
      if (value) {
        fuzzy_[static_cast<std::size_t>(s)][static_cast<std::size_t>(p)] = static_cast<float>(*value);
      } else {
        ++errorCount;
      }
    }
  }
}

}  // namespace kelvora::controllers
