#pragma once
// The run engine of the chamber test: the run state, the start and stop procedures,
// the per-tick operation of the main cycle and the handler that runs after every
// controller poll. It follows the document's demand curve, bends its timeline where the
// chamber has not followed, records the data, saves data files by the profile's policy
// and records why a test started or stopped. Runs on the user-interface thread only;
// the desktop program's control bar shows its state and forwards its buttons.
#include <array>
#include <cstdint>
#include <set>
#include <string>

#include "chamber/Recorder.h"
#include "chamber/RunHooks.h"
#include "chamber/TickHandler.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"

namespace kelvora::controllers { class CSerialController; }

namespace kelvora::chamber {

class CChamberDoc;

struct RunSettings {
  int auxMask = 0;                         // [System Parameters] "Aux Mask" & 0xFF
  double rateLimitRange = -299.9;          // "Temperature Rate Limit Range"
  double rateLimitPerMinute = 0.0;         // "Temperature Rate Limit Range Value"
  int vendor = 0;                          // edition; 2 ignores the controller alarm words
  int graphRefreshMs = 1000;               // [Graph Time] "mS Update Time"
};

// Records a stop code and its text on the document (the text of `textId` when it is
// >= 0, else the code's own text formatted with `arg` when that is >= 0).
void RecordStopCode(CChamberDoc& doc, int code, int arg = -1, int textId = -1);

enum class RunState : int { Stopped = 0, Running = 2 };

enum class RunCommandType : int {
  Stop = 0,
  StartFromBeginning = 1,
  StartOfferingContinue = 2,   // the start button
  Continue = 3,                // from the last run time without asking
};

// Process outputs read back from the controller, shown beside the values.
struct ControllerOutputs {
  std::array<float, 4> temperature{};
  float humidity = 0.0f;
  float vibration = 0.0f;
  int events = 0;
};

class RunEngine final : public chamber::TickHandler {
 public:
  RunEngine(CChamberDoc& doc, platform::Clock& clock, platform::Prompt& prompt, RunSettings settings,
            RunHooks hooks = {});

  void SetDriver(controllers::CSerialController* driver) { driver_ = driver; }
  controllers::CSerialController* driver() const { return driver_; }
  void SetHooks(RunHooks hooks) { hooks_ = std::move(hooks); }

  // --- commands ---
  // The start button: "Starting", then a start that offers to continue.
  void StartButton();
  // The stop button: "Stop Button Pressed", then the stop.
  void StopButton();
  // 0 stop, 1 start from the beginning, 2 start offering to continue, 3 continue.
  void RunCommand(RunCommandType type);
  // Remote control, schedules and power management: only for the live document.
  void Run(bool continueRun);
  void Stop();
  bool IsRunning() const;
  // "Advance the current test to the next level".
  void AdvanceSegment();
  // The clear-data command: refused while running, confirmed, then the data reset.
  bool ClearData();
  // Clears the recorded data and restarts the elapsed time at zero.
  void ResetData();

  // --- the two cycles ---
  void OnControlTimer(int elapsedMs) override;
  // After every controller poll; ends by releasing the next poll.
  void OnControllerPoll();

  // --- for the seams (dew-point rules, data-file saves, the manual edit) ---
  // The measurement-device check of a start and of the manual edit: on failure the
  // schedule ends and the test stops with "Error reading vibration data".
  bool CheckMeasurementDevice();
  // The manual edit sets the set points it starts from and the events it chose.
  void SetCurrentSetPoints(float temperature, float humidity, float vibration);
  void SetCurrentEvents(int events) { currentEvents_ = events; }
  void HoldTimeline(float dtMinutes);
  // Saves the data file with the automatic name; false when it could not be written
  // (the reason is in lastSaveError()).
  bool SaveDataFile();

  // --- saves: the policy's automatic saves let the test go on after a failure, but the
  // operator hears of it (a notice once per failing folder, the count in the status) ---
  int failedSaves() const { return failedSaves_; }
  bool lastSaveFailed() const { return lastSaveFailed_; }
  const std::string& lastSaveError() const { return lastSaveError_; }
  const std::string& lastSavedFile() const { return lastSavedFile_; }

  // --- state, for the control bar, the status line and tests ---
  RunState runState() const { return runState_; }
  std::int64_t lastRunSeconds() const { return lastRunSeconds_; }
  void SetLastRunSeconds(std::int64_t seconds) { lastRunSeconds_ = seconds; }
  float currentTempSP() const { return currentTempSP_; }
  float currentHumiditySP() const { return currentHumiditySP_; }
  float currentVibrationSP() const { return currentVibrationSP_; }
  int currentEvents() const { return currentEvents_; }
  bool dewWarning() const { return dewWarning_; }
  const ControllerOutputs& outputs() const { return outputs_; }
  CChamberDoc& doc() { return doc_; }
  Recorder& recorder() { return recorder_; }
  const RunSettings& settings() const { return settings_; }

 private:
  std::int64_t NowMs() const;
  void StopRun();
  bool StartRun(RunCommandType type);
  void SaveByPolicy();
  // An automatic save: on failure, a notice the first time its folder fails.
  bool AutoSave();
  void AdvanceCurrentSample();
  void ApplyTimelineRules(float x);
  void ComputeSetPoints();
  void ApplyRateLimiter();
  void WriteRequests();
  void RecordControllerAlarms();
  void EndSchedule();

  CChamberDoc& doc_;
  platform::Clock& clock_;
  platform::Prompt& prompt_;
  RunSettings settings_;
  RunHooks hooks_;
  controllers::CSerialController* driver_ = nullptr;
  Recorder recorder_;

  RunState runState_ = RunState::Stopped;
  std::int64_t startReferenceMs_ = 0;      // wall time at which elapsed run time 0 lies
  std::int64_t lastRunSeconds_ = 0;
  int lastSegment_ = 0;
  float currentTempSP_ = -299.9f;
  float currentHumiditySP_ = -299.9f;
  float currentVibrationSP_ = -299.9f;
  int currentEvents_ = 0;
  bool dewWarning_ = false;
  int chartMs_ = 0;
  std::int64_t periodicSaveMs_ = 0;        // the periodic-save clock
  ControllerOutputs outputs_;
  int failedSaves_ = 0;
  bool lastSaveFailed_ = false;
  std::string lastSaveError_;
  std::string lastSavedFile_;
  std::set<std::string> noticedSaveFolders_;
};

}  // namespace kelvora::chamber
