#pragma once
// The main cycle: one tick every 100 ms on the user-interface thread, driven by
// whichever front end runs the program (the desktop program's timer, the CLI's loop).
// Each tick measures the time since the last one and runs, in this order: the delayed
// schedule step, remote control, the measurement and extra-channel bars, the chamber
// control bar (the run engine), and once a second the status message.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "automation/ScheduleFlags.h"
#include "chamber/TickHandler.h"
#include "platform/Clock.h"

namespace kelvora::station {

struct MainCycleHooks {
  // The cycle idles unless the chamber control bar and a chamber document exist.
  std::function<bool()> chamberReady;
  std::function<void()> scheduleStep;    // the schedule's next step
  std::function<void()> remoteControl;   // remote digital inputs and the remote-control file
  // The measurement bar, the extra-temperatures bar and the three extra-accelerometer
  // bars, in that order; a null entry is a bar that does not exist.
  std::vector<chamber::TickHandler*> bars;
  chamber::TickHandler* chamberBar = nullptr;
  std::function<void()> sendStatus;      // builds the status text and hands it to the sender
};

class MainCycle {
 public:
  static constexpr std::chrono::milliseconds kPeriod{100};
  static constexpr int kMinElapsedMs = chamber::kMinElapsedMs;
  static constexpr int kMaxElapsedMs = chamber::kMaxElapsedMs;
  static constexpr std::int64_t kStatusPeriodMs = 1000;

  MainCycle(platform::Clock& clock, automation::ScheduleFlags& schedule, MainCycleHooks hooks);

  void Tick();

  // The status port is configured and its sender runs.
  void SetStatusOutput(bool on) { statusOutput_ = on; }
  bool statusOutput() const { return statusOutput_; }
  // The milliseconds handed to the bars by the last tick.
  int lastElapsedMs() const { return lastElapsedMs_; }
  MainCycleHooks& hooks() { return hooks_; }

 private:
  platform::Clock& clock_;
  automation::ScheduleFlags& schedule_;
  MainCycleHooks hooks_;
  std::optional<std::int64_t> lastTickMs_;
  std::int64_t lastStatusMs_ = 0;
  bool statusOutput_ = false;
  int lastElapsedMs_ = 0;
};

}  // namespace kelvora::station
