#include "automation/TestSchedule.h"

#include <vector>

#include "automation/ScheduleFile.h"
#include "automation/ScheduleFlags.h"
#include "chamber/RunEngine.h"
#include "chamber/StopCodes.h"
#include "config/Settings.h"
#include "platform/IniFile.h"
#include "platform/Log.h"
#include "platform/Text.h"

namespace kelvora::automation {
namespace {

constexpr std::size_t kLoopRowMinLength = 9;
constexpr std::size_t kRepeatCountAt = 7;    // after "* LOOP "
constexpr std::size_t kTargetSearchFrom = 10;
// Loop rows that jump to each other are followed on the same step; a count this large
// can only come from rows that jump among themselves without end.
constexpr int kMostLoopJumpsPerStep = 100000;
constexpr int kStartOnNextTick = 100;

// The last white-space separated number of the row, searched after its tenth character.
int LoopTarget(const std::string& row) {
  if (row.size() <= kTargetSearchFrom) return 0;
  std::string_view tail = std::string_view(row).substr(kTargetSearchFrom);
  while (!tail.empty() && (tail.back() == ' ' || tail.back() == '\t')) tail.remove_suffix(1);
  const auto space = tail.find_last_of(" \t");
  return platform::ParseIntLikeAtoi(space == std::string_view::npos ? tail : tail.substr(space + 1));
}

}  // namespace

TestSchedule::TestSchedule(ChamberControl& station) : chamber_(station) {}

std::string FollowLoopRows(const std::function<std::string(int)>& readRow, int& currentRow, int& passCount) {
  std::string row = readRow(currentRow);
  for (int jumps = 0; IsLoopRow(row) && row.size() >= kLoopRowMinLength; ++jumps) {
    if (jumps == kMostLoopJumpsPerStep) {
      platform::LogWarning("the test schedule's loop rows jump among themselves without end; the schedule ends");
      return {};
    }
    ++passCount;
    const int repeat = platform::ParseIntLikeAtoi(std::string_view(row).substr(kRepeatCountAt));
    if (passCount >= repeat) {
      passCount = 0;
      ++currentRow;
    } else {
      currentRow = LoopTarget(row);
    }
    row = readRow(currentRow);
  }
  return row;
}

void TestSchedule::ScheduleStep() {
  automation::ScheduleFlags& s = chamber_.scheduleFlags();
  const platform::IniFile ini = config::ChamberIni(chamber_.folders());
  // Read once: loop rows may be followed many times on one step.
  std::vector<std::string> rows(kScheduleRows + 1);
  for (int r = 1; r <= kScheduleRows; ++r) rows[r] = ReadScheduleRow(ini, r);
  int rowNumber = s.currentRow;
  const std::string row = FollowLoopRows(
      [&rows](int r) { return r >= 1 && r <= kScheduleRows ? rows[r] : std::string(); }, rowNumber, s.passCount);
  s.SetRow(rowNumber);
  if (row.empty()) {
    s.SetRow(0);
    s.passCount = 0;
    return;
  }
  s.SetRow(s.currentRow + 1);
  // A file that does not open leaves the schedule waiting at the next row; the
  // messages of the open tell the operator.
  if (!chamber_.OpenTestFile(row, false)) return;
  if (chamber::RunEngine* engine = chamber_.engine()) {
    engine->Run(false);
    chamber::RecordStopCode(engine->doc(), chamber::stopcode::kStartingScheduledTest);
  }
}

bool TestSchedule::LoadScheduleFile(const std::string& path) {
  const auto bytes = ReadScheduleFile(path);
  if (!bytes) return false;
  const std::vector<std::string> rows = ParseScheduleLines(*bytes, true);
  if (rows.size() > static_cast<std::size_t>(kScheduleRows)) {
    platform::LogWarning(path + " has more than 50 rows; the rows after the 50th are left out");
  }
  if (!StoreSchedule(config::ChamberIni(chamber_.folders()), rows)) {
    platform::LogWarning("the test schedule could not be stored in chamber.ini");
  }
  automation::ScheduleFlags& s = chamber_.scheduleFlags();
  s.delayCounter = ScheduleFlags::kLoadCounter;
  s.stepDone = true;
  s.passCount = 0;
  s.SetRow(1);
  return true;
}

void TestSchedule::Start(int row) {
  automation::ScheduleFlags& s = chamber_.scheduleFlags();
  s.passCount = 0;
  s.delayCounter = kStartOnNextTick;
  s.stepDone = true;
  s.SetRow(row);
}

void TestSchedule::Reset() {
  automation::ScheduleFlags& s = chamber_.scheduleFlags();
  s.SetRow(0);
  s.passCount = 0;
  s.stepDone = false;
}

}  // namespace kelvora::automation
