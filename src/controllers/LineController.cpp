#include "controllers/LineController.h"

namespace kelvora::controllers {

void CLineController::Send(std::string_view command) {
  assembler_.Discard();
  Write(command);
}

std::string CLineController::NextReply(const ascii::FrameEnd& frameEnd, std::string_view fallback) {
  // The base read: drivers whose Read is the line reader must not recurse into it.
  return assembler_.Next([this] { return CSerialController::Read(); }, frameEnd, fallback);
}

void CLineController::Wait(std::chrono::milliseconds pause) { clock().SleepFor(pause); }

void CLineController::UseQuickTimeouts() {
  if (port() == nullptr) return;
  platform::Timeouts timeouts;
  timeouts.readIntervalMs = 50;
  timeouts.readPerByteMs = 6;
  timeouts.readConstantMs = 50;
  timeouts.writePerByteMs = 4;
  timeouts.writeConstantMs = 10;
  port()->SetTimeouts(timeouts);
}

void CLineController::UseXonXoffAndRts() {
  if (port() == nullptr || !port()->IsOpen()) return;
  platform::LineSettings line = PortSettingsFromFields().line;
  line.xonXoff = true;
  line.rts = true;
  line.dtr = true;
  // A rejected set-up leaves the line as the base open made it.
  port()->Configure(line);
}

void CLineController::OpenFlowControlledPort() {
  CSerialController::OpenPort();
  UseQuickTimeouts();
  UseXonXoffAndRts();
}

void CLineController::ConfigureTemperaturesAndHumidity(int kind) {
  controllerKind = kind;
  tempChannels = 2;
  hasHumidity = 1;
  hasVibration = 0;
  eventCount = 8;
  hasCascade = 0;
}

}  // namespace kelvora::controllers
