/*
 * Runs one main-cycle tick: once the chamber is ready, it fires a finished schedule step after a
 * run of delay ticks. It then hands the clamped milliseconds since the previous tick to remote
 * control, the bars and the chamber bar, and sends status when output is on and over a second has
 * passed.
 */
#include "station/MainCycle.h"

#include <algorithm>

namespace kelvora::station {

MainCycle::MainCycle(platform::Clock& clock, automation::ScheduleFlags& schedule, MainCycleHooks hooks)
    : clock_(clock), schedule_(schedule), hooks_(std::move(hooks)) {}

void MainCycle::Tick() {
  if (!hooks_.chamberReady || !hooks_.chamberReady()) return;

  if (schedule_.stepDone) {
    if (++schedule_.delayCounter > automation::ScheduleFlags::kDelayTicks) {
      schedule_.stepDone = false;
      schedule_.delayCounter = 0;
      if (hooks_.scheduleStep) hooks_.scheduleStep();
    }
  } else {
    schedule_.delayCounter = 0;
  }

  const std::int64_t now = clock_.Monotonic().count();
  // The first tick has no previous time, so it hands the bars the minimum.
  int elapsed = kMinElapsedMs;
  if (lastTickMs_) {
    elapsed = static_cast<int>(std::clamp<std::int64_t>(now - *lastTickMs_, kMinElapsedMs, kMaxElapsedMs));
  }
  lastTickMs_ = now;
  lastElapsedMs_ = elapsed;
  std::int64_t sinceStatus = now - lastStatusMs_;
  // When the clock has not moved since the last status, or went back, this forces a status send on
  // this tick.
  if (sinceStatus < 1) sinceStatus = kStatusPeriodMs + 1;

  if (hooks_.remoteControl) hooks_.remoteControl();
  for (chamber::TickHandler* bar : hooks_.bars) {
    if (bar) bar->OnControlTimer(elapsed);
  }
  if (hooks_.chamberBar) hooks_.chamberBar->OnControlTimer(elapsed);

  if (statusOutput_ && sinceStatus > kStatusPeriodMs) {
    if (hooks_.sendStatus) hooks_.sendStatus();
    lastStatusMs_ = now;
  }
}

}  // namespace kelvora::station
