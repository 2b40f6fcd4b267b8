#pragma once
// The test schedule: runs the rows of [Test Schedule] one after the other, each test
// row's test started when the test before it ended at the end of its time, loop rows
// jumping back a given number of times. Its state is the station's ScheduleFlags; the
// main cycle calls ScheduleStep once a pending step has waited its delay.
#include <functional>
#include <string>

#include "automation/ChamberControl.h"

namespace kelvora::automation {

// Steps over the loop rows from `currentRow` on (`readRow` gives a row, empty past the
// end) and returns the row to run then, empty when the schedule is finished. Loop rows
// that only jump among each other end it after a bounded number of jumps.
std::string FollowLoopRows(const std::function<std::string(int)>& readRow, int& currentRow, int& passCount);

class TestSchedule {
 public:
  explicit TestSchedule(ChamberControl& station);

  void ScheduleStep();
  // The command-line loader: the file's rows replace the stored list (each test row as
  // its path) and the schedule starts from row 1 after 11 ticks. False, with nothing
  // changed, when the file cannot be read.
  bool LoadScheduleFile(const std::string& path);
  // "Run Schedule": the schedule starts at `row` on the next tick.
  void Start(int row);
  // The schedule window loaded another list: the running schedule ends.
  void Reset();

 private:
  ChamberControl& chamber_;
};

}  // namespace kelvora::automation
