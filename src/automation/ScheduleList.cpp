/*
 * Keeps the schedule window's rows as shown text: each test row carries an "N) " prefix equal to
 * its 1-based position, and loop rows keep their stored text but still take up a number. Each edit
 * changes the vector, renumbers from the first shifted row down and returns the index to select.
 * ScheduleStatusText reads the shared ScheduleFlags, and RunScheduleFromWindow hands the chosen
 * start row to the station's TestSchedule.
 */
#include "automation/ScheduleList.h"

#include <algorithm>

#include "automation/ScheduleFile.h"
#include "automation/TestSchedule.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "platform/Text.h"

namespace kelvora::automation {
namespace {

constexpr std::size_t kRepeatCountAt = 7;   // after "* LOOP "
constexpr std::size_t kTargetSearchFrom = 10;
constexpr int kDefaultLoopCount = 10;

std::string Numbered(int row, std::string_view path) { return platform::FormatC("%d) ", row) + std::string(path); }

bool Valid(const std::vector<std::string>& rows, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < rows.size();
}

}  // namespace

// Numbers count every kept row, loop rows included: stored rows a, a loop row and b become "1) a",
// the loop row and "3) b".
ScheduleList ScheduleList::FromStored(const platform::IniFile& ini) {
  ScheduleList list;
  for (const std::string& row : ReadStoredSchedule(ini)) {
    list.rows_.push_back(IsLoopRow(row) ? row : Numbered(static_cast<int>(list.rows_.size()) + 1, row));
  }
  return list;
}

int ScheduleList::Insert(int selected, std::string row) {
  const int at = Valid(rows_, selected) ? selected + 1 : static_cast<int>(rows_.size());
  rows_.insert(rows_.begin() + at, std::move(row));
  Renumber(at);
  return at;
}

// The position is worked out as Insert will, so the number matches where the row lands: with 5
// rows and index 2 selected it goes to index 3 as "4) path".
int ScheduleList::AddProgram(int selected, const std::string& path) {
  const int at = Valid(rows_, selected) ? selected + 1 : static_cast<int>(rows_.size());
  return Insert(selected, Numbered(at + 1, path));
}

int ScheduleList::AddLoop(int selected, int count, int targetRow) {
  std::string text = LoopRowText(count, targetRow);
  if (Valid(rows_, selected) && IsLoopRow(rows_[selected])) {
    rows_[selected] = std::move(text);
    return selected;
  }
  return Insert(selected, std::move(text));
}

// An invalid index changes nothing; otherwise the selection stays at the same index or moves to
// the new last row: deleting index 2 of 3 rows returns 1, and emptying the list returns -1.
int ScheduleList::Delete(int selected) {
  if (!Valid(rows_, selected)) return selected;
  rows_.erase(rows_.begin() + selected);
  Renumber(selected);
  if (rows_.empty()) return -1;
  return std::min(selected, static_cast<int>(rows_.size()) - 1);
}

int ScheduleList::MoveUp(int selected) {
  if (!Valid(rows_, selected) || selected == 0) return selected;
  std::swap(rows_[selected], rows_[selected - 1]);
  Renumber(selected - 1);
  return selected - 1;
}

int ScheduleList::MoveDown(int selected) {
  if (!Valid(rows_, selected) || selected + 1 >= static_cast<int>(rows_.size())) return selected;
  std::swap(rows_[selected], rows_[selected + 1]);
  Renumber(selected);
  return selected + 1;
}

std::pair<int, int> ScheduleList::LoopFields(int selected) const {
  if (!Valid(rows_, selected) || !IsLoopRow(rows_[selected])) return {kDefaultLoopCount, 1};
  const std::string& row = rows_[selected];
  // A row of 7 characters or fewer gives count 0, and one without " test " gives target 1; the 6
  // skips the " test " text itself.
  const int count = row.size() > kRepeatCountAt ? platform::ParseIntLikeAtoi(std::string_view(row).substr(kRepeatCountAt)) : 0;
  const auto test = row.size() > kTargetSearchFrom ? row.find(" test ", kTargetSearchFrom) : std::string::npos;
  const int target = test == std::string::npos ? 1 : platform::ParseIntLikeAtoi(std::string_view(row).substr(test + 6));
  return {count, target};
}

void ScheduleList::Renumber(int from) {
  for (int i = std::max(from, 0); i < static_cast<int>(rows_.size()); ++i) {
    std::string& row = rows_[i];
    if (row.rfind("* LOOP ", 0) == 0) continue;
    const auto cut = row.find(") ", 1);
    if (cut == std::string::npos) continue;
    // Loop rows and rows with no ") " after the first character were passed over; the old number
    // is dropped for the position, so "12) a" at index 0 becomes "1) a".
    row = Numbered(i + 1, std::string_view(row).substr(cut + 2));
  }
}

bool ScheduleList::Store(const platform::IniFile& ini) const { return StoreSchedule(ini, rows_); }

std::string ScheduleStatusText(const automation::ScheduleFlags& schedule) {
  if (schedule.currentRow == 0) return {};
  // ScheduleStep moves currentRow on before starting a test, so the running test is one less:
  // currentRow 4 with passCount 1 reads "Currently running test 3 (pass 2)".
  if (schedule.passCount >= 1) {
    return platform::FormatC("Currently running test %d (pass %d)", schedule.currentRow - 1, schedule.passCount + 1);
  }
  return platform::FormatC("Currently running test %d", schedule.currentRow - 1);
}

bool RunScheduleFromWindow(ChamberControl& station, platform::Prompt& prompt, int selected) {
  if (station.scheduleFlags().currentRow != 0 &&
      prompt.Show("Schedule is already running.\nDo you want to restart it?", "Warning", platform::Buttons::YesNo,
                  platform::Icon::Warning) != platform::Answer::Yes) {
    return false;
  }
  int row = 1;
  // The index is 0-based, so index 2 asks about test 3; with the first row or no row selected the
  // schedule starts at row 1 unasked.
  if (selected > 0) {
    const platform::Answer answer = prompt.Show(
        platform::FormatC("Start running at test number %d?\n(if you say No, schedule will start with test number 1.",
                          selected + 1),
        "Start schedule", platform::Buttons::YesNoCancel, platform::Icon::Question);
    if (answer == platform::Answer::Cancel) return false;
    if (answer == platform::Answer::Yes) row = selected + 1;
  }
  // Start leaves the step pending with a delay above the threshold, so the main cycle runs it on
  // the next tick.
  station.testSchedule().Start(row);
  return true;
}

}  // namespace kelvora::automation
