#pragma once
// The flags the test schedule shares with the main cycle and the run engine: whether a
// schedule runs, whether its current step is done, and the delay before its next step.
namespace kelvora::app {

struct ScheduleFlags {
  bool active = false;
  bool stepDone = false;
  int delayCounter = 0;   // ticks the pending advance has waited

  void Clear() {
    active = false;
    stepDone = false;
  }
};

}  // namespace kelvora::app
