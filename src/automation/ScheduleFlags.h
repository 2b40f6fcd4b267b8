#pragma once
// The state the test schedule shares with the main cycle and remote control (the run
// engine reaches it through the station's chamber::ScheduleProgress): the next row to
// run (0: no schedule), the passes through the loop row last met, whether a step is
// due and the delay before it runs.
namespace kelvora::automation {

struct ScheduleFlags {
  static constexpr int kDelayTicks = 25;    // the main cycle runs the step when the counter exceeds it
  static constexpr int kLoadCounter = 15;   // a loaded schedule starts 11 ticks later

  bool active = false;    // a schedule runs; kept equal to currentRow != 0 by SetRow
  bool stepDone = false;
  int delayCounter = 0;   // ticks the pending advance has waited
  int currentRow = 0;     // 1-based row of [Test Schedule] to run next
  int passCount = 0;

  void SetRow(int row) {
    currentRow = row;
    active = row != 0;
  }
  // The schedule ends: an operator's start or stop, a limit, a remote file start.
  void Clear() {
    SetRow(0);
    stepDone = false;
  }
  // The timed test ran to its end: a running schedule moves on.
  void FinishStep() {
    if (active) stepDone = true;
  }
};

}  // namespace kelvora::automation
