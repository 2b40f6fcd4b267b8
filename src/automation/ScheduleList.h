#pragma once
// The list the schedule window edits: rows as shown ("%d) %s" for test rows, loop rows
// as stored), with the window's edits and renumbering. Indexes are 0-based; -1 is no
// selection.
#include <string>
#include <utility>
#include <vector>

#include "automation/ChamberControl.h"
#include "automation/ScheduleFlags.h"

namespace kelvora::platform { class IniFile; class Prompt; }

namespace kelvora::automation {

class ScheduleList {
 public:
  ScheduleList() = default;
  explicit ScheduleList(std::vector<std::string> rows) : rows_(std::move(rows)) {}
  // Rows 1..50 of [Test Schedule], empty rows skipped, test rows numbered.
  static ScheduleList FromStored(const platform::IniFile& ini);

  const std::vector<std::string>& rows() const { return rows_; }
  bool empty() const { return rows_.empty(); }

  // Each returns the index to select afterwards.
  int AddProgram(int selected, const std::string& path);
  // Replaces a selected loop row, else inserts after the selection, else appends.
  int AddLoop(int selected, int count, int targetRow);
  int Delete(int selected);
  int MoveUp(int selected);
  int MoveDown(int selected);
  void Clear() { rows_.clear(); }

  // The loop window's starting fields: the selected loop row's count and target, else 10 and 1.
  std::pair<int, int> LoopFields(int selected) const;
  // Rows from `from` on that are test rows get their new row number.
  void Renumber(int from);
  // Clears the stored rows and stores these; false when a row could not be written.
  bool Store(const platform::IniFile& ini) const;

 private:
  int Insert(int selected, std::string row);
  std::vector<std::string> rows_;
};

// "Currently running test %d", with "(pass %d)" inside a loop; empty when no schedule runs.
std::string ScheduleStatusText(const automation::ScheduleFlags& schedule);

// "Run Schedule" after the list was stored: asks whether to restart a running schedule
// and, with a row other than the first selected, whether to start there. False when
// the operator declined.
bool RunScheduleFromWindow(ChamberControl& station, platform::Prompt& prompt, int selected);

}  // namespace kelvora::automation
