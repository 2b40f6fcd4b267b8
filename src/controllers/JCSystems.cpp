#include "controllers/JCSystems.h"

#include <chrono>
#include <utility>
#include <cmath>

#include "controllers/ascii/CommandFormat.h"
#include "controllers/ascii/ReplyParsers.h"

namespace kelvora::controllers {
namespace {

constexpr std::string_view kNoReply = "?\n";
// The newly selected unit needs a moment before it listens.
constexpr std::chrono::milliseconds kUnitSelectPause{50};
constexpr int kEventAttempts = 3;
constexpr int kOutputs = 8;

// Rotation of the slow reads: phase 1 unit 1 outputs, 2 and 3 its set points, 4 the
// event outputs, 5 unit 2 outputs, 6 the control mode and unit 2's vibration set point,
// 7 unit 2's humidity set point.
constexpr int kPhaseUnit1Outputs = 1;
constexpr int kPhaseEvents = 4;
constexpr int kPhaseUnit2Outputs = 5;
constexpr int kPhaseControlMode = 6;

std::string Number(float value) { return ascii::FormatFixed(value, 1, 5); }
std::string Parameter(float value) { return ascii::FormatFixed(value, 6); }

}  // namespace

// One loop of a unit: loop 1 answers to "MS1"/"CM1"/"sp1", loop 2 to "MS2"/"CM2"/"sp2".
struct CJCSystems::Loop {
  int number;
  int readPhase;
  SharedFloat& held;
  SharedInt& off;
  SharedFloat& request;
  SharedInt& offRequest;
  bool adoptOnFirstPoll;  // the first poll takes this set point as the wanted one
};

void CJCSystems::Configure() {
  controllerKind = 0;
  tempChannels = 2;
  hasHumidity = 1;
  hasVibration = 1;
  eventCount = 8;
  hasCascade = 1;
}

void CJCSystems::OpenPort() {
  CSerialController::OpenPort();
  UseQuickTimeouts();
}

std::string CJCSystems::Read() { return NextReply(ascii::LfLineEnd, kNoReply); }

std::string CJCSystems::Ask(std::string_view command) {
  Send(command);
  return Read();
}

void CJCSystems::SelectUnit(int unit) {
  // Unit selection has no answer.
  Send("# " + std::to_string(unit) + "\r");
  Wait(kUnitSelectPause);
}

void CJCSystems::SelectRemote() {
  if (remoteSelected_ == 1) return;
  Ask("RMT SELECT\r");
  remoteSelected_ = 1;
}

void CJCSystems::RemoteOnUnit(int unit) {
  // One line with the unit and the remote selection, as the PID exchanges send it.
  Ask("# " + std::to_string(unit) + "\rRMT SELECT\r");
  remoteSelected_ = 1;
}

void CJCSystems::ReturnToLocal() {
  Ask("LCL\r");
  remoteSelected_ = 0;
}

void CJCSystems::ReadValue(std::string_view command, SharedFloat& into) {
  const auto value = ascii::ParseJcNumber(Ask(command));
  if (value) {
    into = static_cast<float>(*value);
  } else {
    ++errorCount;
  }
}

void CJCSystems::WriteSetPoint(const Loop& loop) {
  const std::string n = std::to_string(loop.number);
  if (loop.offRequest == 0) {
    const float wanted = loop.request;
    // A loop switched off is switched on again by writing its set point, even one
    // equal to the value it held before it went off.
    if (loop.off != 0 || std::fabs(loop.held - wanted) > kSetPointTolerance) {
      SelectRemote();
      Ask("MS" + n + " " + Number(wanted) + "\r");
      loop.off = 0;
      loop.held = wanted;
    }
  } else {
    SelectRemote();
    Ask("CM" + n + "\r");
    loop.off = 1;
    loop.request = 0;
    loop.offRequest = 0;
  }
}

void CJCSystems::ReadSetPoint(const Loop& loop) {
  const std::string reply = Ask("sp" + std::to_string(loop.number) + "\r");
  if (ascii::IsJcLoopOff(reply)) {
    loop.off = 1;
    return;
  }
  const auto value = ascii::ParseJcNumber(reply);
  if (!value) {
    ++errorCount;
    return;
  }
  loop.held = static_cast<float>(*value);
  if (firstPoll() && loop.adoptOnFirstPoll) loop.request = static_cast<float>(*value);
}

void CJCSystems::Poll() {
  controllerKind = 0;
  AdvancePhase();
  const bool first = firstPoll();
  const int wantedMode = controlModeRequest;

  SelectUnit(1);
  ReadValue("pr1\r", tempPV[0]);
  ReadValue("pr2\r", tempPV[1]);
  if (Due(kPhaseUnit1Outputs)) {
    ReadValue("pw1\r", tempOutput[0]);
    ReadValue("pw2\r", tempOutput[1]);
  }
  const Loop product{1, 2, tempSP[0], tempOff[0], tempSPRequest, tempOffRequest[0], wantedMode == 0};
  const Loop air{2, 3, tempSP[1], tempOff[1], tempSPRequest, tempOffRequest[1], wantedMode == 1};
  for (const Loop& loop : {product, air}) {
    const bool active = loop.number == 1 ? wantedMode == 0 : wantedMode == 1;
    if (!first && active) WriteSetPoint(loop);
    if (Due(loop.readPhase)) ReadSetPoint(loop);
  }
  ReadEvents();
  WriteEvents();
  SyncControlMode();

  SelectUnit(2);
  ReadValue("pr1\r", vibrationPV);
  ReadValue("pr2\r", humidityPV);
  if (Due(kPhaseUnit2Outputs)) {
    ReadValue("pw1\r", vibrationOutput);
    ReadValue("pw2\r", humidityOutput);
  }
  const Loop vibration{1, 6, vibrationSP, vibrationOff, vibrationSPRequest, vibrationOffRequest, true};
  const Loop humidity{2, 7, humiditySP, humidityOff, humiditySPRequest, humidityOffRequest, true};
  for (const Loop& loop : {vibration, humidity}) {
    if (!first) WriteSetPoint(loop);
    if (Due(loop.readPhase)) ReadSetPoint(loop);
  }
  EndFirstPoll();
}

void CJCSystems::ReadEvents() {
  if (!Due(kPhaseEvents)) return;
  for (int attempt = 0; attempt < kEventAttempts; ++attempt) {
    // One character per output, "1" for on.
    if (const auto states = ascii::ParseJcEvents(Ask("aev\r"))) {
      events = *states;
      return;
    }
  }
  ++errorCount;
}

void CJCSystems::WriteEvents() {
  if (firstPoll()) return;
  const int wanted = eventsRequest & 0xFF;
  const bool clearPending = clearEventsRequest != 0 && events != 0;
  if (clearPending) {
    SelectRemote();
    Ask("MEC\r");
    clearEventsRequest = 0;
    eventsRequest = 0;
    events = 0;
    return;
  }
  if (events == wanted) return;
  SelectRemote();
  for (int k = 0; k < kOutputs; ++k) {
    const int bit = 1 << k;
    if (((events ^ wanted) & bit) == 0) continue;
    // Outputs are numbered from 1: "MEN 1" switches event output 0 on.
    Ask(std::string("ME") + ((wanted & bit) ? 'N' : 'F') + " " + std::to_string(k + 1) + "\r");
  }
  events = wanted;
}

void CJCSystems::SyncControlMode() {
  // The first poll always sends the mode: the one the controllers hold is not read.
  if (firstPoll()) controlMode = -1;
  if (!Due(kPhaseControlMode) || controlModeRequest == controlMode) return;
  const int wanted = controlModeRequest;
  SelectRemote();
  Ask("CH1 M\r");
  // Mode 0 runs the cascade (product) loop: "CRM P"; mode 1 the air loop on its own.
  Ask(wanted == 0 ? "CRM P\r" : "CH2 P\r");
  controlMode = wanted;
}

bool CJCSystems::ReadPidSet(SharedFloat& p, SharedFloat& i, SharedFloat& d) {
  bool ok = true;
  const std::pair<std::string_view, SharedFloat*> parameters[] = {
      {"PBN\r", &p}, {"INT\r", &i}, {"DER\r", &d}};
  for (const auto& [command, into] : parameters) {
    if (const auto value = ascii::ParseJcNumber(Ask(command))) {
      *into = static_cast<float>(*value);
    } else {
      ++errorCount;
      ok = false;
    }
  }
  return ok;
}

void CJCSystems::WritePidSet(float p, float i, float d) {
  Ask("PBN " + Parameter(p) + "\r");
  Ask("INT " + Parameter(i) + "\r");
  Ask("DER " + Parameter(d) + "\r");
}

// Unit 1's PID sets by their selection command: heat and cool of loop 1, then of loop 2.
constexpr std::pair<std::string_view, std::size_t> kUnitOnePidSets[] = {
    {"PID 1HU\r", 0}, {"PID 1CU\r", 1}, {"PID 2HU\r", 2}, {"PID 2CU\r", 3}};

// The PID table: unit 1's heat and cool sets of loop 1 (sets 0 and 1), heat and cool
// of loop 2 (sets 2 and 3) and its cascade limits (MBI high, MBD low); set 4, the active
// set, is unit 2's loop 1 heat set, where ApplyPid writes it.
void CJCSystems::ReadPid() {
  RemoteOnUnit(1);
  for (const auto& [select, s] : kUnitOnePidSets) {
    Ask(select);
    ReadPidSet(pidP[s], pidI[s], pidD[s]);
  }
  for (const auto& [command, into] :
       {std::pair<std::string_view, SharedFloat*>{"MBI\r", &cascadeHigh}, {"MBD\r", &cascadeLow}}) {
    if (const auto value = ascii::ParseJcNumber(Ask(command))) {
      *into = static_cast<float>(*value);
    } else {
      ++errorCount;
    }
  }
  ReturnToLocal();
  RemoteOnUnit(2);
  Ask("PID 1HU\r");
  ReadPidSet(pidP[4], pidI[4], pidD[4]);
  ReturnToLocal();
}

void CJCSystems::WritePid() {
  RemoteOnUnit(1);
  for (const auto& [select, s] : kUnitOnePidSets) {
    Ask(select);
    WritePidSet(pidP[s], pidI[s], pidD[s]);
  }
  Ask("MBI " + Parameter(cascadeHigh) + "\r");
  Ask("MBD " + Parameter(cascadeLow) + "\r");
  ReturnToLocal();
  ApplyPid();
}

void CJCSystems::ApplyPid() {
  RemoteOnUnit(2);
  Ask("PID 1HU\r");
  WritePidSet(pidP[4], pidI[4], pidD[4]);
  ReturnToLocal();
}

}  // namespace kelvora::controllers
