#pragma once
// The seams through which the run engine reaches the parts of the program that are
// not its own: the limit check, the dew-point rules, the link to the vibration
// application, the measurement bar, the schedule of tests and the windows that show
// the run. Each may be
// absent (null); the engine then does what the program does without that part.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kelvora::chamber {

class RunEngine;

// The limit check: the stop code of the first reading outside its limits, or 0.
class LimitCheck {
 public:
  virtual ~LimitCheck() = default;
  virtual int CheckLimits(int runState) = 0;
};

// The dew-point rules of the poll handler.
class DewPointRules {
 public:
  virtual ~DewPointRules() = default;
  // The indicator, on every poll when the driver has humidity; returns whether it is on.
  virtual bool UpdateIndicator(RunEngine& engine) = 0;
  // The run-time remedies (hold the timeline or raise the demand ahead), while running.
  virtual void ApplyTimelineRules(RunEngine& engine, float controllingTemperature) = 0;
};

// The link to the vibration application, when the edition enables it.
class VibrationLink {
 public:
  virtual ~VibrationLink() = default;
  virtual bool Enabled() const = 0;
  virtual void Tick() = 0;
  virtual void StartTest(const std::string& testName) = 0;
  virtual void StopTest() = 0;
  virtual bool TestRunning() const = 0;
};

// The measurement bar's part in starting a test and clearing the data.
class MeasurementBar {
 public:
  virtual ~MeasurementBar() = default;
  // False when the device check fails, or when a vibration channel is in use and
  // acquisition errors were counted.
  virtual bool CanAcquire() = 0;
  virtual void ResetErrorCounters() = 0;
  virtual void ResetAcquisitionCounters() = 0;
};

// The schedule of tests, as far as a run decides its course.
class ScheduleProgress {
 public:
  virtual ~ScheduleProgress() = default;
  // An operator's start or stop, a limit or the measurement device ends the schedule.
  virtual void EndSchedule() = 0;
  // The timed test ran to its end: a running schedule's step is done.
  virtual void StepFinished() = 0;
};

// What the windows show of the run; every call may be ignored.
class RunDisplay {
 public:
  virtual ~RunDisplay() = default;
  virtual void ShowRunState(bool running) {}
  virtual void RefreshGraphs() {}
  // The dew-point indicator turned on or off.
  virtual void ShowDewWarning(bool on) {}
};

struct RunHooks {
  LimitCheck* limits = nullptr;
  DewPointRules* dewPoint = nullptr;
  VibrationLink* vibrationLink = nullptr;
  MeasurementBar* measurement = nullptr;
  ScheduleProgress* schedule = nullptr;
  RunDisplay* display = nullptr;
  // The remote digital-input word (bit 6 holds a "WAIT A6" segment); none: 0.
  std::function<int()> remoteInputs;
  // The start-offset dialog, offered the last run time in seconds: the offset chosen,
  // or nullopt for Cancel. None: the last run time is taken as it is.
  std::function<std::optional<std::int64_t>(std::int64_t lastRunSeconds)> askStartOffset;
};

}  // namespace kelvora::chamber
