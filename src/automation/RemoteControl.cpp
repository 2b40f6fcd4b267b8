/*
 * Gathers each tick's starts and stops into one Pending, first from the device's digital inputs
 * and then from the remote-control file, so a file command overrides an input's code from the same
 * tick; Act carries them out at the end. While a test runs only a stop is acted on, and while none
 * runs only a start. The file is read only when its modification time changes, and each command is
 * answered with a time-stamped line in the status file.
 */
#include "automation/RemoteControl.h"

#include <chrono>
#include <ctime>

#include "automation/RemoteStatusReport.h"
#include "automation/ScheduleFlags.h"
#include "chamber/ChamberDoc.h"
#include "chamber/DewPoint.h"
#include "chamber/ManualEdit.h"
#include "chamber/RunEngine.h"
#include "chamber/TimeText.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Log.h"
#include "platform/RemoteFile.h"
#include "platform/Text.h"

namespace kelvora::automation {
namespace {

constexpr int kChamberTestKind = 7;
constexpr int kEstopBit = 0x01;
constexpr int kStartStopBit = 0x02;
constexpr int kFirstSelectBit = 2;
constexpr int kSelectBits = 4;

// Adds 7 times 256 to the reason: kFileStop, 0x100D, is recorded as 0x170D.
int Recorded(int reason) { return kChamberTestKind * 256 + reason; }

// Bits 2 to 5 give a number 0 to 15, a bit counting as one when it equals the active level: word
// 0x14 gives 5 with level 1 and 10 with level 0.
int SelectedTestNumber(int word, int activeLevel) {
  int number = 0;
  for (int i = 0; i < kSelectBits; ++i) {
    if (((word >> (kFirstSelectBit + i)) & 1) == activeLevel) number |= 1 << i;
  }
  return number;
}

}  // namespace

RemoteControl::RemoteControl(ChamberControl& station) : chamber_(station) { ReloadSettings(); }

void RemoteControl::ReloadSettings() {
  const std::string oldFile = settings_.controlFile;
  settings_ = ReadRemoteSettings(config::ChamberIni(chamber_.folders()));
  // An unchanged name keeps its time, so a command written since the last tick still runs; a new
  // name takes the file's present time, so the command already in it does not.
  if (settings_.controlFile == oldFile) return;
  lastModified_ = 0;
  if (!settings_.controlFile.empty()) {
    const platform::RemoteFileStatus status = platform::StatRemoteFile(settings_.controlFile);
    if (status.kind != platform::RemoteFileKind::Missing) lastModified_ = status.modified;
  }
}

std::string RemoteControl::StatusFilePath() const {
  return chamber_.folders().data + kRemoteStatusFileName;
}

void RemoteControl::ProcessRemoteControl() {
  if (!chamber_.document()) return;
  Pending pending;
  const int word = inputs_ ? inputs_->InputWord() : daq::kNoInputReading;
  if (word != daq::kNoInputReading) ProcessInputs(word, pending);
  if (!settings_.controlFile.empty()) ProcessFile(pending);
  Act(pending, word);
}

void RemoteControl::ProcessInputs(int word, Pending& pending) {
  // The first reading has no change, so a start input already active when reading begins starts
  // nothing; the word is kept even with remote input off, so no stale edge appears later.
  const int changed = previousWord_ == daq::kNoInputReading ? 0 : (word ^ previousWord_);
  previousWord_ = word;
  if (!settings_.remoteInput) return;
  // The emergency stop is checked first and hides a start/stop edge of the same tick; that edge is
  // consumed, so releasing the emergency starts nothing.
  if ((word & kEstopBit) != settings_.estopActive) {
    // Level-driven: an emergency stop holds as long as the input says so.
    pending.stop = remotecode::kEmergencyStop;
  } else if (changed & kStartStopBit) {
    // Edge-driven: only a change of the start/stop input starts or stops.
    if (((word & kStartStopBit) >> 1) == settings_.startStopActive) {
      pending.start = remotecode::kInputStart;
      pending.selectTest = true;
    } else {
      pending.stop = remotecode::kInputStop;
    }
  }
}

void RemoteControl::ProcessFile(Pending& pending) {
  const platform::RemoteFileStatus status = platform::StatRemoteFile(settings_.controlFile);
  // The warning is given once until the path becomes a regular file or disappears.
  if (status.kind == platform::RemoteFileKind::NotRegular) {
    if (!refusedLogged_) {
      platform::LogWarning("the remote-control file " + settings_.controlFile +
                           " is not a regular file; it is ignored");
      refusedLogged_ = true;
    }
    return;
  }
  refusedLogged_ = false;
  if (status.kind == platform::RemoteFileKind::Missing || status.modified == lastModified_ || status.size == 0) return;
  // The time is taken before reading, so a line that cannot be read is not tried again until the
  // file changes.
  lastModified_ = status.modified;

  const auto line = platform::ReadRemoteCommandLine(settings_.controlFile);
  if (!line) return;

  std::string reply;
  const std::time_t now = std::chrono::system_clock::to_time_t(chamber_.clock().Now());
  chamber::FormatTickText(now, reply);
  reply += '\t';
  // A manual command answers with an empty text, so its reply is the time and a tab alone.
  reply += Execute(ParseRemoteCommand(*line), pending);
  // Written once as CR LF: the reply is stored as it stands, not through a text-mode
  // stream that would turn its CR LF into CR CR LF.
  reply += "\r\n";
  if (!platform::WriteRemoteStatus(StatusFilePath(), reply)) {
    platform::LogWarning("the remote-control status file " + StatusFilePath() + " could not be written");
  }
}

std::string RemoteControl::Execute(const RemoteCommand& command, Pending& pending) {
  switch (command.verb) {
    case RemoteVerb::Stop:
      pending.stop = remotecode::kFileStop;
      return "Test stopped";
    case RemoteVerb::Run:
      pending.start = remotecode::kFileStart;
      return "Test started";
    case RemoteVerb::Continue:
      pending.start = remotecode::kFileStart;
      pending.continueRun = true;
      return "Test started";
    case RemoteVerb::Load:
      // Only chamber tests open: OpenTestFile refuses any other kind of file.
      if (!command.path.empty() && chamber_.OpenTestFile(command.path, true)) {
        return "Loaded " + chamber_.document()->profilePath;
      }
      return "File not found";
    case RemoteVerb::Manual:
      ApplyManual(command);
      return {};
    case RemoteVerb::Status:
      return RemoteStatusReport(*chamber_.document(), chamber_.driver());
    case RemoteVerb::Invalid:
      break;
  }
  return "Invalid command";
}

void RemoteControl::ApplyManual(const RemoteCommand& command) {
  chamber::RunEngine* engine = chamber_.engine();
  if (!engine) return;
  chamber::CChamberDoc& doc = engine->doc();
  chamber::DemandCurve& d = doc.demand;
  // Not while running: nothing else extends the curve toward the target then.
  const bool stopped = engine->runState() != chamber::RunState::Running;
  float t = engine->currentTempSP(), h = engine->currentHumiditySP(), v = engine->currentVibrationSP();
  const char q = command.quantity;
  if (q == 't' || q == 'h' || q == 'v') {
    const ManualRamp ramp = ManualRampOf(q, command.target, command.rate);
    if (q == 't') {
      // An off set-point ramps from what is measured: the controlling temperature, the first
      // humidity reading, or 0 for vibration.
      if (chamber::IsOff(t)) t = chamber::ControllingTemperature(doc);
      chamber::RampDemand(doc, d.temperature, t, ramp.target, ramp.rate, stopped, 1.0);
    } else if (q == 'h') {
      if (chamber::IsOff(h)) h = doc.lastHumidity[0];
      chamber::RampDemand(doc, d.humidity, h, ramp.target, ramp.rate, stopped, 1.0);
    } else {
      if (chamber::IsOff(v)) v = 0.0f;
      chamber::RampDemand(doc, d.vibration, v, ramp.target, ramp.rate, stopped, 0.1);
    }
    engine->SetCurrentSetPoints(t, h, v);
  } else if (q == 'a') {
    // The events apply from the current sample to the end of the demand curve; with no current
    // sample only the engine's present events change.
    const int events = platform::ParseIntLikeAtoi(command.target);
    engine->SetCurrentEvents(events);
    if (doc.currentSample >= 0) {
      for (int i = doc.currentSample; i < d.count; ++i) d.events[i] = events;
    }
  } else {
    return;
  }
  chamber_.DemandChanged();
}

void RemoteControl::Act(const Pending& pending, int word) {
  chamber::CChamberDoc* doc = chamber_.document();
  if (!doc) return;
  if (chamber_.IsRunning()) {
    if (pending.stop == 0) return;
    // Recorded before the stop, so the data file the stop saves (by the profile's
    // "save after test") names it.
    chamber::RecordStopCode(*doc, Recorded(pending.stop));
    chamber_.Stop();
    chamber_.scheduleFlags().stepDone = false;
    return;
  }
  if (pending.start == 0) return;
  // Only an input start sets selectTest, so a file start runs the test already open.
  if (pending.selectTest && settings_.remoteTestSelection) {
    const int number = SelectedTestNumber(word, settings_.selectActive);
    const std::string path = RemoteTestPath(config::ChamberIni(chamber_.folders()), number);
    if (!chamber_.OpenTestFile(path, false)) {
      // A number whose path cannot be opened records the invalid-test code and starts nothing.
      chamber::RecordStopCode(*chamber_.document(), Recorded(remotecode::kInvalidRemoteTest));
      return;
    }
  }
  chamber::RunEngine* engine = chamber_.engine();
  if (!engine) return;
  engine->Run(pending.continueRun);
  // A start the engine refused keeps the reason it gave.
  if (engine->IsRunning()) chamber::RecordStopCode(engine->doc(), Recorded(pending.start));
  // The schedule flags are cleared for every file start, whether or not the engine accepted it.
  if (pending.start == remotecode::kFileStart) chamber_.scheduleFlags().Clear();
}

}  // namespace kelvora::automation
