#pragma once
// The segment table of the profile editor as text cells: what each cell shows, which
// entries it takes, and the row operations and spreadsheet paste. The editor's table
// widget only shows these cells and hands typed text back, so every rule about what a
// cell accepts is decided and tested here.
#include <string>
#include <string_view>
#include <vector>

namespace kelvora::chamber {

class CChamberDoc;

// One row per point. Row k holds point k's values and, from row 1 on, the segment that
// ends there (its kind, duration and rates); row 0's time is the hold before segment 1.
enum class SegmentColumn {
  Kind, Time, Temperature, Humidity, Vibration, Deviation, TempRate, HumidityRate,
  Events, LoopFrom, LoopCount, PidSet, EndTime, VibTest,
};

// "h:mm:ss" of a run time in minutes; hours are not wrapped at a day.
std::string RunTimeText(double minutes);

class SegmentTable {
 public:
  // `vibrationTests`: the table of the editions with the vibration-application link,
  // whose kind list adds "START VIB" and "STOP VIB" and which shows the test column.
  SegmentTable(CChamberDoc& doc, bool vibrationTests);

  int rowCount() const;
  const std::vector<SegmentColumn>& columns() const { return columns_; }
  // Column title with the unit of the current factor set ("Temperature (°C)"),
  // Windows-1252 like every text of the core.
  std::string Title(SegmentColumn column) const;
  std::string Text(int row, SegmentColumn column) const;
  bool Editable(int row, SegmentColumn column) const;
  // The kinds the kind column offers, by number.
  const std::vector<int>& kindChoices() const { return kinds_; }

  // A typed entry: empty on success (the profile changed, its demand curve is rebuilt),
  // otherwise the message that names the row and column; nothing changes then.
  std::string Edit(int row, SegmentColumn column, std::string_view text);

  // Rows of a spreadsheet, tab- or comma-separated: time, temperature, humidity,
  // vibration (later columns may be missing and keep their values). They fill rows
  // from `firstRow` on, adding rows at the end as needed. A first line without numbers
  // (a header) is skipped. Empty on success, otherwise the message naming the line and
  // column; nothing changes then. `rowsFilled` receives the rows written.
  std::string Paste(int firstRow, std::string_view text, int* rowsFilled = nullptr);

  bool InsertRow(int after);
  bool DeleteRow(int row);

  // Run time (minutes) at the end of each row; every completed LOOP adds its block
  // (passes - 1) more times. The repeat count is not included.
  std::vector<double> EndTimes() const;

 private:
  std::string Refuse(int row, SegmentColumn column, const std::string& why) const;

  CChamberDoc& doc_;
  bool vibrationTests_;
  std::vector<SegmentColumn> columns_;
  std::vector<int> kinds_;
};

}  // namespace kelvora::chamber
