/*
 * Drives a chamber test run. Commands start and stop it. OnControlTimer, given each tick's
 * milliseconds, derives elapsed time from the clock, appends a record, saves by the document's
 * policy, checks limits and the timed end, and steers the vibration link. Elapsed time is measured
 * from startReferenceMs_, so a start at an offset moves that reference back. Stop reasons go into
 * the document before the stop, so a save made at the stop carries them. Each hook is skipped when
 * it is absent.
 */
#include "chamber/RunEngine.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "chamber/ChamberDoc.h"
#include "chamber/LiveTest.h"
#include "chamber/StopCodes.h"
#include "chamber/TimeText.h"
#include "chamber/Timeline.h"

namespace kelvora::chamber {

void RecordStopCode(CChamberDoc& doc, int code, int arg, int textId) {
  doc.stopCode = code;
  // With a string id or a negative arg, the text comes from the string resource and is copied into
  // the existing buffer. Without an id, the resource key is the stop-code flag plus the code's low
  // 12 bits. Otherwise StopCodeText builds the text.
  if (textId >= 0 || arg < 0) {
    // Assigned in place: alarms are recorded on every poll and must not allocate.
    const auto text = StringResource(textId >= 0 ? textId : (kStopCodeStringFlag | (code & 0xFFF)));
    const std::string_view chosen = text ? *text : std::string_view("Unknown stop code");
    doc.stopText.assign(chosen.data(), chosen.size());
    return;
  }
  doc.stopText = StopCodeText(code, arg, textId);
}

RunEngine::RunEngine(CChamberDoc& doc, platform::Clock& clock, platform::Prompt& prompt, RunSettings settings,
                     RunHooks hooks)
    : doc_(doc), clock_(clock), prompt_(prompt), settings_(settings), hooks_(std::move(hooks)), recorder_(doc) {
  // A save before thinning goes through AutoSave, so a failure there is counted and noticed like
  // any other save.
  recorder_.SetSaveBeforeCompression([this] { AutoSave(); });
  startReferenceMs_ = NowMs();
  periodicSaveMs_ = startReferenceMs_;
  doc_.lastTickText.reserve(32);
  doc_.stopText.reserve(64);
}

std::int64_t RunEngine::NowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock_.Now().time_since_epoch()).count();
}

void RunEngine::EndSchedule() {
  if (hooks_.schedule) hooks_.schedule->EndSchedule();
}

// ---- commands ----

void RunEngine::StartButton() {
  // Set first, so a start refused by the device check replaces it with its own reason.
  RecordStopCode(doc_, stopcode::kStarting);
  RunCommand(RunCommandType::StartOfferingContinue);
  EndSchedule();
}

void RunEngine::StopButton() {
  EndSchedule();
  RecordStopCode(doc_, stopcode::kStopButtonPressed);
  RunCommand(RunCommandType::Stop);
}

void RunEngine::RunCommand(RunCommandType type) {
  if (type == RunCommandType::Stop) {
    StopRun();
  } else {
    StartRun(type);
  }
}

void RunEngine::Run(bool continueRun) {
  // Only documentMode 0 runs; in other modes Run and Stop do nothing.
  if (doc_.documentMode != 0) return;
  RunCommand(continueRun ? RunCommandType::Continue : RunCommandType::StartFromBeginning);
}

void RunEngine::Stop() {
  if (doc_.documentMode != 0) return;
  RunCommand(RunCommandType::Stop);
}

bool RunEngine::IsRunning() const {
  return doc_.documentMode == 0 && runState_ != RunState::Stopped;
}

void RunEngine::AdvanceSegment() { AdvanceToNextSegment(doc_); }

void RunEngine::HoldTimeline(float dtMinutes) { chamber::HoldTimeline(doc_, dtMinutes); }

bool RunEngine::SaveDataFile() {
  std::string error;
  const std::string written = doc_.SaveDataFile({}, &error);
  lastSaveFailed_ = written.empty();
  if (lastSaveFailed_) {
    ++failedSaves_;
    lastSaveError_ = error;
  } else {
    lastSavedFile_ = written;
  }
  return !lastSaveFailed_;
}

bool RunEngine::AutoSave() {
  if (SaveDataFile()) return true;
  const std::string folder = doc_.DataFolderInUse();
  // insert().second is true only on a folder's first failure, so each folder gets one notice per
  // engine.
  if (noticedSaveFolders_.insert(folder).second) {
    prompt_.Notice("The data file could not be saved in " + folder + ":\n" + lastSaveError_ +
                   "\nThe test goes on; the failed saves are counted in the status bar.");
  }
  return false;
}

// A save of the policy: with overwriteEverySave the next save rewrites the same file.
// The number steps back only after a save that went through: a failed save did not
// advance it, and stepping back anyway would make the next file's number drift down.
void RunEngine::SaveByPolicy() {
  if (AutoSave() && doc_.overwriteEverySave) --doc_.fileCounter;
}

bool RunEngine::CheckMeasurementDevice() {
  if (!hooks_.measurement) return true;
  if (!hooks_.measurement->CanAcquire()) {
    EndSchedule();
    // Recorded before the stop, so the data file a running test saves names it.
    RecordStopCode(doc_, stopcode::kDeviceNotReady);
    RunCommand(RunCommandType::Stop);
    return false;
  }
  hooks_.measurement->ResetErrorCounters();
  return true;
}

void RunEngine::SetCurrentSetPoints(float temperature, float humidity, float vibration) {
  currentTempSP_ = temperature;
  currentHumiditySP_ = humidity;
  currentVibrationSP_ = vibration;
}

bool RunEngine::StartRun(RunCommandType type) {
  if (type == RunCommandType::StartFromBeginning) lastRunSeconds_ = 0;

  if (!CheckMeasurementDevice()) return false;

  std::int64_t offset = 0;
  // An offset applies only when the last run passed 1 s and stopped short of the total. Example:
  // 600 s with a 30-minute total (1800 s) resumes at 600 s, or at the hook's choice for a start
  // button.
  if (lastRunSeconds_ > 1 && static_cast<double>(lastRunSeconds_) < doc_.totalMinutes * 60.0) {
    offset = lastRunSeconds_;
    if (type == RunCommandType::StartOfferingContinue && hooks_.askStartOffset) {
      const auto chosen = hooks_.askStartOffset(lastRunSeconds_);
      // No answer from the hook cancels the start; a negative answer becomes 0.
      if (!chosen) return false;
      offset = std::max<std::int64_t>(*chosen, 0);
    }
  }
  doc_.elapsedMinutes = static_cast<float>(offset / 60.0);

  // Asked only for a start within the first 6 seconds, not when continuing further in.
  if (doc_.promptForDataFile && doc_.elapsedMinutes < 0.1f) {
    platform::FileChoice choice;
    choice.save = true;
    choice.title = "Select directory for data logging";
    choice.filter = "Chamber Data Files (*.qcd)|*.qcd||";
    choice.defaultExtension = "qcd";
    choice.initialPath = doc_.dataFolder.empty() ? "default.qcd" : doc_.dataFolder + "/default.qcd";
    choice.recentFolders = "Data";   // the folders the editor's Browse offers too
    if (const auto chosen = prompt_.ChooseFile(choice)) {
      const auto cut = chosen->find_last_of("/\\");
      // Only the folder of the chosen path is kept. A cancel leaves the current folder as it is.
      if (cut != std::string::npos) doc_.dataFolder = chosen->substr(0, cut);
    }
  }

  // The run starts whatever the answer; saves into a missing folder then fail silently.
  OfferToCreateDataFolder(doc_.dataFolder, prompt_);

  doc_.previousElapsed = doc_.elapsedMinutes;
  const std::int64_t now = NowMs();
  // A start from zero clears the records, rebuilds the demand curve and restarts file numbering at
  // 1.
  if (doc_.elapsedMinutes == 0.0f) {
    ResetData();
    doc_.BuildDemandCurve();
    doc_.runStartTime = now / 1000;
    doc_.fileCounter = 1;
    doc_.lastAutomaticDataFile.clear();
    doc_.appliedPidSet = -1;
  }
  // Example: an offset of 600 s at now = T puts the reference at T - 600000 ms, so the tick's now
  // - reference resumes at 600 s.
  startReferenceMs_ = now - static_cast<std::int64_t>(static_cast<double>(doc_.elapsedMinutes) * 60000.0);
  periodicSaveMs_ = now;

  doc_.currentSample = FirstSampleAtOrAfter(doc_, doc_.elapsedMinutes);

  // Continuing drops the records after the offset.
  const int limit = doc_.recordCapacity - 2;
  int i = 1;
  while (i < limit && doc_.recordTime[i] < doc_.elapsedMinutes) ++i;
  if (i - 1 < doc_.recordCount) {
    doc_.recordCount = std::max(i - 1, 0);
    recorder_.Invalidate();
  }

  runState_ = RunState::Running;
  // Baseline for the segment-change save, so the segment the run starts in does not trigger one.
  lastSegment_ = doc_.demand.segment[std::clamp(doc_.currentSample, 0, kMaxSamples - 1)];
  if (hooks_.display) {
    hooks_.display->RefreshGraphs();
    hooks_.display->ShowRunState(true);
  }
  return true;
}

void RunEngine::StopRun() {
  // Saves only when a run was in progress; stopping an engine that is already stopped saves
  // nothing.
  if (runState_ != RunState::Stopped && doc_.saveAfterTest) SaveByPolicy();
  runState_ = RunState::Stopped;
  if (hooks_.display) hooks_.display->ShowRunState(false);
  currentTempSP_ = kOffMarker;
  currentHumiditySP_ = kOffMarker;
  currentVibrationSP_ = kOffMarker;
  // Only the auxiliary event bits survive a stop.
  currentEvents_ &= settings_.auxMask;
  if (doc_.vibTestMarker >= 0) {
    if (hooks_.vibrationLink) hooks_.vibrationLink->StopTest();
    doc_.vibTestMarker = -1;
  }
}

bool RunEngine::ClearData() {
  if (IsRunning()) {
    prompt_.Show("Cannot Clear Data while Running!\nStop Test First.", "Reset Data",
                 platform::Buttons::Ok, platform::Icon::None, true);
    return false;
  }
  if (prompt_.Show("Are you sure you want to clear the data?\n", "Last Warning",
                   platform::Buttons::OkCancel, platform::Icon::None, true) != platform::Answer::Ok) {
    return false;
  }
  DemandCurve& d = doc_.demand;
  // Fills the whole demand curve with the current set points, which are off after a StopRun.
  for (int j = 0; j < d.count; ++j) {
    d.temperature[j] = currentTempSP_;
    d.humidity[j] = currentHumiditySP_;
    d.vibration[j] = currentVibrationSP_;
    d.events[j] = currentEvents_;
  }
  if (hooks_.measurement) hooks_.measurement->ResetAcquisitionCounters();
  ResetData();
  return true;
}

void RunEngine::ResetData() {
  // 600 is far below the thinning threshold, so no save or thinning happens here.
  recorder_.SetRecordCapacity(600);
  recorder_.RestartSpacing();
  doc_.elapsedMinutes = 0.0f;
  doc_.currentSample = 0;
  doc_.recordCount = 0;
  doc_.limitedTempSP = kOffMarker;
  doc_.limitedTempTime = 0;
  recorder_.Invalidate();
  startReferenceMs_ = NowMs();
}

// ---- the tick ----

void RunEngine::AdvanceCurrentSample() {
  DemandCurve& d = doc_.demand;
  if (d.count <= 0) return;
  int s = std::clamp(doc_.currentSample, 0, d.count - 1);
  while (s < d.count - 1 && doc_.elapsedMinutes > d.time[s]) ++s;
  doc_.currentSample = s;
  doc_.currentSegment = d.segment[s];
  // Reaching the last sample extends the demand count by 600.
  if (s >= d.count - 1) doc_.SetDemandCount(d.count + 600);
}

void RunEngine::OnControlTimer(int elapsedMs) {
  AdvanceCurrentSample();

  const std::int64_t now = NowMs();
  FormatTickText(static_cast<std::time_t>(now / 1000), doc_.lastTickText);

  // Taken from the clock rather than by summing elapsedMs, so late or missed ticks do not drift
  // the time.
  doc_.elapsedMinutes = static_cast<float>(static_cast<double>(now - startReferenceMs_) / 60000.0);
  const bool running = runState_ != RunState::Stopped;
  if (running) lastRunSeconds_ = static_cast<std::int64_t>(static_cast<double>(doc_.elapsedMinutes) * 60.0);

  // Runs on every tick, running or not; AppendRecord itself keeps to about one record a second.
  recorder_.AppendRecord();

  chartMs_ += elapsedMs;
  // Carries the remainder. Example: 250 ms ticks with a 1000 ms refresh redraw every fourth tick.
  if (settings_.graphRefreshMs > 0 && chartMs_ >= settings_.graphRefreshMs) {
    if (hooks_.display) hooks_.display->RefreshGraphs();
    chartMs_ %= settings_.graphRefreshMs;
  } else if (settings_.graphRefreshMs <= 0 || chartMs_ < 0) {
    chartMs_ = 0;
  }

  if (running) {
    const int segment = doc_.demand.segment[std::clamp(doc_.currentSample, 0, kMaxSamples - 1)];
    // Each segment change saves once, then becomes the new baseline.
    if (segment != lastSegment_ && doc_.saveAfterSegment) {
      SaveByPolicy();
      lastSegment_ = segment;
    }
    // The interval counts from the start or from the last periodic save.
    if (doc_.saveEveryInterval && now - periodicSaveMs_ > std::int64_t{doc_.saveIntervalSeconds} * 1000) {
      SaveByPolicy();
      periodicSaveMs_ = now;
    }
  }

  if (hooks_.vibrationLink) hooks_.vibrationLink->Tick();

  // A stop that saves the data file records its reason first, so the file names it.
  if (hooks_.limits) {
    const int code = hooks_.limits->CheckLimits(static_cast<int>(runState_));
    if (code != 0) {
      EndSchedule();
      RecordStopCode(doc_, code);
      RunCommand(RunCommandType::Stop);
    }
  }

  // Checked after the limits, so a limit stop in the same tick has already set Stopped and this
  // end is skipped.
  if (runState_ != RunState::Stopped && doc_.elapsedMinutes >= doc_.totalMinutes) {
    RecordStopCode(doc_, stopcode::kEndOfTimedTest);
    RunCommand(RunCommandType::Stop);
    if (hooks_.schedule) hooks_.schedule->StepFinished();
  }

  // periodicSaveMs_ is set at the start, so a starting code turns into running about 5 s later. A
  // periodic save in that window restarts the wait.
  if ((doc_.stopCode == stopcode::kStarting || doc_.stopCode == stopcode::kStartingScheduledTest) &&
      now - periodicSaveMs_ > 5000) {
    RecordStopCode(doc_, stopcode::kRunningTest);
  }

  VibrationLink* link = hooks_.vibrationLink;
  if (link && link->Enabled() && runState_ != RunState::Stopped) {
    // The current sample's marker names the point whose vibration test should run; a negative
    // marker stops the test.
    const int m = doc_.demand.marker[std::clamp(doc_.currentSample, 0, kMaxSamples - 1)];
    if (m != doc_.vibTestMarker) {
      if (m < 0) {
        link->StopTest();
      } else if (m < kMaxPoints) {
        link->StartTest(FixedText(doc_.vibTestName[m]));
      }
      doc_.vibTestMarker = m;
    }
    if (m < 0 && !link->TestRunning()) doc_.vibTestMarker = -1;
  }
}

}  // namespace kelvora::chamber
