#include "controllers/SunSystems.h"

#include <cmath>

#include "controllers/ascii/CommandFormat.h"
#include "controllers/ascii/ReplyParsers.h"

namespace kelvora::controllers {
namespace {

constexpr std::string_view kNoReply = "ER\n";
constexpr int kAttempts = 3;

// The PID sets the controller keeps, in the order they are read and written: table set,
// then the command's set name ("PID1+?\r" reads, "PID1+=p,i,d\n" writes).
struct PidSet {
  int set;
  std::string_view name;
};
constexpr PidSet kPidSets[] = {{2, "PID1+"}, {3, "PID1-"}, {5, "PID2+"}, {4, "PID3+"}};
constexpr std::string_view kActivePidSet = "PID3+";

}  // namespace

// One controlled quantity: its command prefix ("SET1") and the record fields of it.
struct CSunSystems::Loop {
  std::string_view name;
  SharedFloat& held;
  SharedFloat* heldMode1;  // temperature keeps the set point under both modes
  SharedInt& off;
  SharedInt* offMode1;
  SharedFloat& request;
  SharedInt& offRequest;
};

void CSunSystems::Configure() {
  controllerKind = 1;
  tempChannels = 1;
  hasHumidity = 1;
  hasVibration = 1;
  eventCount = 8;
  hasCascade = 0;
}

std::string CSunSystems::ReadLine() { return NextReply(ascii::LfLineEnd, kNoReply); }

bool CSunSystems::ReadNumbers(int count) {
  for (int i = 0; i < count; ++i) {
    const auto value = ascii::ParseSunNumber(ReadLine());
    if (!value) return false;
    values_[static_cast<std::size_t>(i)] = static_cast<float>(*value);
  }
  return true;
}

void CSunSystems::Poll() {
  controllerKind = 1;
  AdvancePhase();

  // "ca?" answers four lines: air, product, humidity, vibration.
  Attempt(kAttempts, [&] {
    Send("ca?\n");
    if (!ReadNumbers(4)) return false;
    tempPV[0] = values_[1];
    tempPV[1] = values_[0];
    humidityPV = values_[2];
    vibrationPV = values_[3];
    return true;
  });

  const Loop loops[] = {
      {"SET1", tempSP[0], &tempSP[1], tempOff[0], &tempOff[1], tempSPRequest, tempOffRequest[0]},
      {"SET2", humiditySP, nullptr, humidityOff, nullptr, humiditySPRequest, humidityOffRequest},
      {"SET3", vibrationSP, nullptr, vibrationOff, nullptr, vibrationSPRequest, vibrationOffRequest},
  };
  if (!firstPoll()) {
    for (const Loop& loop : loops) WriteSetPoint(loop);
  }
  for (int i = 0; i < 3; ++i) {
    if (Due(i + 1)) QuerySetPoint(loops[i]);
  }
  WriteEvents();
  SyncControlMode();
  EndFirstPoll();
}

void CSunSystems::WriteSetPoint(const Loop& loop) {
  const std::string name(loop.name);
  if (loop.offRequest == 0) {
    const float wanted = loop.request;
    // A loop switched off is switched on again by writing its set point, even one
    // equal to the value it held before it went off.
    if (loop.off != 0 || std::fabs(loop.held - wanted) > kSetPointTolerance) {
      Send(name + "=" + ascii::FormatFixed(wanted, 2) + "\r");
      ReadLine();
      loop.off = 0;
      if (loop.offMode1) *loop.offMode1 = 0;
      loop.held = wanted;
      if (loop.heldMode1) *loop.heldMode1 = wanted;
    }
  } else if (loop.off == 0) {
    Send(name + "=NONE\r");
    ReadLine();
    loop.off = 1;
    loop.request = 0;
    loop.offRequest = 0;
  }
}

void CSunSystems::QuerySetPoint(const Loop& loop) {
  const std::string query = std::string(loop.name) + "?\n";
  Attempt(kAttempts, [&] {
    Send(query);
    const std::string reply = ReadLine();
    if (reply.find("NONE") != std::string::npos) {
      loop.held = 0;
      loop.off = 1;
      if (loop.heldMode1) *loop.heldMode1 = 0;
      if (loop.offMode1) *loop.offMode1 = 1;
      return true;
    }
    const auto value = ascii::ParseSunNumber(reply);
    if (!value) return false;
    loop.held = static_cast<float>(*value);
    if (loop.heldMode1) *loop.heldMode1 = static_cast<float>(*value);
    // The first poll takes the controller's set points as the wanted ones.
    if (firstPoll()) loop.request = static_cast<float>(*value);
    return true;
  });
}

void CSunSystems::WriteEvents() {
  if ((clearEventsRequest != 0 && (events & 0x7F) != 0) || firstPoll()) {
    eventsRequest = 0;
    // The outputs' real states are not known: each is written at the next chance, so
    // one the profile wants on from the start is really switched on.
    eventSync_.ForgetAll();
  }
  if (firstPoll()) return;
  const int wanted = eventsRequest;
  const int toWrite = eventSync_.ToWrite(events, wanted);
  for (int k = 0; k < 7; ++k) {
    const int bit = 1 << k;
    if ((toWrite & bit) == 0) continue;
    const bool on = (wanted & bit) != 0;
    std::string command;
    if (k < 4) {
      // Outputs 0 to 3 are the two halves of channels 1 and 2: "C1ON+", "C2OFF-".
      command = "C" + std::to_string(k / 2 + 1) + (on ? "ON" : "OFF") + (k % 2 == 0 ? "+" : "-");
    } else {
      command = "OUT0:" + std::to_string(k) + "," + (on ? "1" : "0");
    }
    Send(command + "\r");
    if (ReadLine().find("OK") != std::string::npos) {
      events = on ? (events | bit) : (events & ~bit);
      eventSync_.Known(bit);
    }
  }
}

void CSunSystems::SyncControlMode() {
  if (Due(4)) {
    Send("PIDA?\r");
    if (ReadNumbers(1)) controlMode = values_[0] < 0.5f ? 1 : 0;
  } else if (controlModeRequest != controlMode) {
    const int wanted = controlModeRequest;
    // PIDA 2 runs the product (cascade) loop, PIDA 0 the air loop alone.
    Send(wanted == 0 ? "PIDA=2\r" : "PIDA=0\r");
    ReadLine();
    controlMode = wanted;
  }
}

void CSunSystems::ReadPid() {
  for (const PidSet& pid : kPidSets) {
    Send(std::string(pid.name) + "?\r");
    if (!ReadNumbers(3)) {
      ++errorCount;
      continue;
    }
    const auto s = static_cast<std::size_t>(pid.set);
    pidP[s] = values_[0];
    pidI[s] = values_[1];
    pidD[s] = values_[2];
  }
}

namespace {
std::string PidWrite(std::string_view name, float p, float i, float d) {
  return std::string(name) + "=" + ascii::FormatFixed(p, 4) + "," + ascii::FormatFixed(i, 4) + "," +
         ascii::FormatFixed(d, 4) + "\n";
}
}  // namespace

void CSunSystems::WritePid() {
  for (const PidSet& pid : kPidSets) {
    const auto s = static_cast<std::size_t>(pid.set);
    Send(PidWrite(pid.name, pidP[s], pidI[s], pidD[s]));
    ReadLine();
  }
}

void CSunSystems::ApplyPid() {
  Send(PidWrite(kActivePidSet, pidP[4], pidI[4], pidD[4]));
  ReadLine();
}

}  // namespace kelvora::controllers
