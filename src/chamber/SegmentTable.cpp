/*
 * Shows the profile's segment points as a table of text cells and writes typed cells back into the
 * document. Each cell is formatted from the document's per-point arrays. Each edit is parsed and
 * range-checked, then stored through the document. The column list and the segment kinds offered
 * grow when vibration tests are enabled. End times add up the segment durations, with each loop
 * row adding its repeated block. Paste splits clipboard text into rows of time, temperature,
 * humidity and vibration and sends each field through Edit. On the first refusal it puts the
 * profile back as it was before the paste.
 */
#include "chamber/SegmentTable.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "chamber/ChamberDoc.h"
#include "platform/Text.h"

namespace kelvora::chamber {
namespace {

// Largest value a set point, deviation or duration cell takes: the limits' own range.
constexpr double kLargest = 9999.9;
// A segment longer than this (about 70 days) is a typing error, not a chamber test.
constexpr double kLongestSegmentMinutes = 100000.0;
// Upper bound of the Passes cell.
constexpr unsigned kMostPasses = 100000;

// Names used in column titles and in refusal messages.
const char* ColumnName(SegmentColumn column) {
  switch (column) {
    case SegmentColumn::Kind: return "Kind";
    case SegmentColumn::Time: return "Time";
    case SegmentColumn::Temperature: return "Temperature";
    case SegmentColumn::Humidity: return "Humidity";
    case SegmentColumn::Vibration: return "Vibration";
    case SegmentColumn::Deviation: return "Deviation";
    case SegmentColumn::TempRate: return "Temp. Rate";
    case SegmentColumn::HumidityRate: return "Hum. Rate";
    case SegmentColumn::Events: return "Events";
    case SegmentColumn::LoopFrom: return "Loop To";
    case SegmentColumn::LoopCount: return "Passes";
    case SegmentColumn::PidSet: return "PID Set";
    case SegmentColumn::EndTime: return "End Time";
    case SegmentColumn::VibTest: return "Vibration Test";
  }
  return "";
}

// An off value shows as the word "Off"; others use the format, one decimal by default.
std::string Number(float value, const char* format = "%.1f") {
  return IsOff(value) ? std::string("Off") : platform::FormatC(format, static_cast<double>(value));
}

// Bit 0 is output 1. For example, mask 5 gives "1,3"; mask 0 gives an empty text.
std::string EventsText(std::int32_t mask) {
  std::string text;
  for (int bit = 0; bit < 32; ++bit) {
    if ((static_cast<std::uint32_t>(mask) >> bit) & 1u) {
      if (!text.empty()) text += ",";
      text += std::to_string(bit + 1);
    }
  }
  return text;
}

// "1,3 5": the numbers of the event outputs that are on; nullopt for anything else.
std::optional<std::int32_t> ParseEvents(std::string_view text, int outputs) {
  // Repeated separators give empty items, which are skipped, so empty text means no outputs on.
  // Each item must be a whole number from 1 to outputs. For example, "1,3 5" gives bits 0, 2 and
  // 4, which is 21.
  std::uint32_t mask = 0;
  std::string item;
  auto flush = [&]() -> bool {
    if (item.empty()) return true;
    const auto n = platform::ParseFiniteNumber(item);
    item.clear();
    if (!n || *n != std::floor(*n) || *n < 1 || *n > outputs) return false;
    // The caller caps outputs at 32, so the shift is at most 31.
    mask |= 1u << (static_cast<int>(*n) - 1);
    return true;
  };
  for (char c : text) {
    if (c == ',' || c == ' ' || c == ';' || c == '\t') {
      if (!flush()) return std::nullopt;
    } else {
      item += c;
    }
  }
  if (!flush()) return std::nullopt;
  return static_cast<std::int32_t>(mask);
}

// Spreadsheets on a decimal-comma locale copy "1,5" between tabs.
std::string DecimalPoint(std::string field, bool commaIsDecimal) {
  // Only a field without a '.' is changed. For example, "1,5" becomes "1.5".
  if (commaIsDecimal && field.find('.') == std::string::npos) std::replace(field.begin(), field.end(), ',', '.');
  return field;
}

// A line containing a tab splits on tabs only, with commas taken as decimal commas; otherwise it
// splits on commas and semicolons. Trailing empty fields are dropped, inner ones kept. For
// example, "10\t1,5\t" gives "10" and "1.5".
std::vector<std::string> SplitFields(std::string_view line) {
  const bool tabs = line.find('\t') != std::string_view::npos;
  std::vector<std::string> fields;
  std::string field;
  for (char c : line) {
    if (tabs ? c == '\t' : (c == ',' || c == ';')) {
      fields.push_back(DecimalPoint(std::string(platform::TrimSpace(field)), tabs));
      field.clear();
    } else {
      field += c;
    }
  }
  fields.push_back(DecimalPoint(std::string(platform::TrimSpace(field)), tabs));
  while (!fields.empty() && fields.back().empty()) fields.pop_back();
  return fields;
}

}  // namespace

// Minutes to h:mm:ss, with hours not wrapped. For example, 90.5 gives "1:30:30". Zero, negative,
// non-finite or huge values give "0:00:00".
std::string RunTimeText(double minutes) {
  const double raw = minutes * 60.0;
  const long long seconds = std::isfinite(raw) && raw > 0.0 && raw < 9.0e15 ? std::llround(raw) : 0;
  return platform::FormatC("%lld:%02lld:%02lld", seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

// The kind lists fix what the Kind cell accepts.
SegmentTable::SegmentTable(CChamberDoc& doc, bool vibrationTests) : doc_(doc), vibrationTests_(vibrationTests) {
  columns_ = {SegmentColumn::Kind,     SegmentColumn::Time,         SegmentColumn::Temperature,
              SegmentColumn::Humidity, SegmentColumn::Vibration,    SegmentColumn::Deviation,
              SegmentColumn::TempRate, SegmentColumn::HumidityRate, SegmentColumn::Events,
              SegmentColumn::LoopFrom, SegmentColumn::LoopCount,    SegmentColumn::PidSet,
              SegmentColumn::EndTime};
  if (vibrationTests_) columns_.push_back(SegmentColumn::VibTest);
  kinds_ = {kNorm, kShort, kGuaranteedSoak, kLoop, kWaitA6};
  if (vibrationTests_) kinds_ = {kNorm, kShort, kGuaranteedSoak, kLoop, kStartVib, kStopVib, kWaitA6};
}

int SegmentTable::rowCount() const { return doc_.pointCount; }

// Columns with a unit get it in parentheses, e.g. "Time (min)"; Kind, Events, the loop columns and
// PID Set show the bare name.
std::string SegmentTable::Title(SegmentColumn column) const {
  const config::UnitFactors& u = doc_.context().units;
  const std::string& t = u.Name(config::Quantity::Temperature);
  const std::string& h = u.Name(config::Quantity::Humidity);
  std::string unit;
  switch (column) {
    case SegmentColumn::Time: unit = "min"; break;
    case SegmentColumn::Temperature:
    case SegmentColumn::Deviation: unit = t; break;
    case SegmentColumn::Humidity: unit = h; break;
    case SegmentColumn::Vibration: unit = u.Name(config::Quantity::Acceleration); break;
    case SegmentColumn::TempRate: unit = t + "/min"; break;
    case SegmentColumn::HumidityRate: unit = h + "/min"; break;
    case SegmentColumn::EndTime: unit = "h:m:s"; break;
    default: break;
  }
  return unit.empty() ? ColumnName(column) : std::string(ColumnName(column)) + " (" + unit + ")";
}

// Cumulative end time of each row. A loop row whose source row lies before it adds (passes - 1)
// more runs of the block from that row to here. For example, times 10, 20 and 5 with row 2 looping
// from 0 for 3 passes: 30 + 2 × 30 = 90, plus 5 gives 95.
std::vector<double> SegmentTable::EndTimes() const {
  const int n = doc_.pointCount;
  std::vector<double> end(static_cast<std::size_t>(n), 0.0);
  double t = 0.0;
  for (int k = 0; k < n; ++k) {
    if (doc_.kind[k] == kLoop && doc_.loopFrom[k] >= 0 && doc_.loopFrom[k] < k) {
      const int from = doc_.loopFrom[k];
      const double blockStart = from > 0 ? end[static_cast<std::size_t>(from - 1)] : 0.0;
      // Zero passes count as one, which adds nothing.
      const unsigned passes = std::max(doc_.loopCount[k], 1u);
      t += (passes - 1) * (t - blockStart);
    }
    t += doc_.time[k];
    end[static_cast<std::size_t>(k)] = t;
  }
  return end;
}

std::string SegmentTable::Text(int row, SegmentColumn column) const {
  if (row < 0 || row >= doc_.pointCount) return {};
  const int k = row;
  auto rate = [&](const auto& values) -> std::string {
    // The rate is blank on the first row, on a zero duration, or when either end is off. It shows
    // the magnitude only: 20 to 80 over 30 min gives 2.00.
    if (k == 0 || doc_.time[k] <= 0.0f || IsOff(values[k]) || IsOff(values[k - 1])) return {};
    return platform::FormatC("%#5.2f", std::fabs(values[k] - values[k - 1]) / doc_.time[k]);
  };
  switch (column) {
    case SegmentColumn::Kind: {
      const int kind = doc_.kind[k];
      // A kind outside the name table shows as its number.
      return kind >= 0 && kind < kSegmentKindCount ? kSegmentKindNames[static_cast<std::size_t>(kind)]
                                                   : std::to_string(kind);
    }
    case SegmentColumn::Time: return platform::FormatC("%g", static_cast<double>(doc_.time[k]));
    case SegmentColumn::Temperature: return Number(doc_.temperature[k]);
    case SegmentColumn::Humidity: return Number(doc_.humidity[k]);
    case SegmentColumn::Vibration: return Number(doc_.vibration[k], "%.2f");
    case SegmentColumn::Deviation: return Number(doc_.deviation[k]);
    case SegmentColumn::TempRate: return rate(doc_.temperature);
    case SegmentColumn::HumidityRate: return rate(doc_.humidity);
    case SegmentColumn::Events: return EventsText(doc_.events[k]);
    case SegmentColumn::LoopFrom: return doc_.kind[k] == kLoop ? std::to_string(doc_.loopFrom[k]) : std::string();
    case SegmentColumn::LoopCount: return doc_.kind[k] == kLoop ? std::to_string(doc_.loopCount[k]) : std::string();
    // PID sets are stored from 0 and shown from 1.
    case SegmentColumn::PidSet: return std::to_string(doc_.pidSet[k] + 1);
    // Recomputes the whole end-time column for each cell asked for.
    case SegmentColumn::EndTime: return RunTimeText(EndTimes()[static_cast<std::size_t>(k)]);
    case SegmentColumn::VibTest: return FixedText(doc_.vibTestName[k]);
  }
  return {};
}

// End times are never editable; rates need a row before them; loop cells need a loop row; the test
// name needs a start-vibration row.
bool SegmentTable::Editable(int row, SegmentColumn column) const {
  if (row < 0 || row >= doc_.pointCount) return false;
  switch (column) {
    case SegmentColumn::EndTime: return false;
    case SegmentColumn::TempRate:
    case SegmentColumn::HumidityRate: return row > 0;
    case SegmentColumn::LoopFrom:
    case SegmentColumn::LoopCount: return doc_.kind[row] == kLoop;
    case SegmentColumn::VibTest: return doc_.kind[row] == kStartVib;
    default: return true;
  }
}

std::string SegmentTable::Refuse(int row, SegmentColumn column, const std::string& why) const {
  return "Row " + std::to_string(row) + ", " + ColumnName(column) + ": " + why;
}

// Returns empty text on success, else the refusal. Cells written through SetPointText or
// SetSegmentRate return from their own case; the others go on to the curve rebuild and modified
// mark at the end.
std::string SegmentTable::Edit(int row, SegmentColumn column, std::string_view typed) {
  if (!Editable(row, column)) return Refuse(row, column, "this cell cannot be changed");
  const std::string text(platform::TrimSpace(typed));
  // "off" is matched without regard to case.
  const bool off = platform::EqualsNoCase(text, "off");
  const std::optional<double> number = platform::ParseFiniteNumber(text);
  const config::UnitFactors& units = doc_.context().units;
  auto range = [&](double low, double high) {
    return platform::FormatC("enter a number from %g to %g", low, high);
  };
  auto setPoint = [&](PointField field, double low, double high, bool offAllowed) -> std::string {
    if (off && offAllowed) {
      doc_.SetPointText(field, row, "off");
      return {};
    }
    if (!number || *number < low || *number > high) {
      return Refuse(row, column, range(low, high) + (offAllowed ? " or \"off\"" : ""));
    }
    // %.9g keeps the typed number's precision in the stored text.
    doc_.SetPointText(field, row, platform::FormatC("%.9g", *number));
    return {};
  };
  const int k = row;
  switch (column) {
    case SegmentColumn::Time: return setPoint(PointField::Time, 0.0, kLongestSegmentMinutes, false);
    // Numbers at or below the off marker would silently mean "off"; the word says it.
    case SegmentColumn::Temperature: return setPoint(PointField::Temperature, kOffMarker + 0.1, kLargest, true);
    case SegmentColumn::Humidity:
      // The top is 100 base humidity units, converted to shown units.
      return setPoint(PointField::Humidity, 0.0, units.ToShown(config::Quantity::Humidity, 100.0), true);
    case SegmentColumn::Vibration: return setPoint(PointField::Vibration, 0.0, kLargest, true);
    case SegmentColumn::Deviation: return setPoint(PointField::Deviation, 0.0, kLargest, false);
    case SegmentColumn::TempRate:
    case SegmentColumn::HumidityRate: {
      if (!number || *number <= 0.0 || *number > kLargest) return Refuse(row, column, "enter a rate above 0");
      const auto quantity = column == SegmentColumn::TempRate ? RateQuantity::Temperature : RateQuantity::Humidity;
      if (!doc_.SetSegmentRate(quantity, k, static_cast<float>(*number))) {
        return Refuse(row, column, "the segment has no change to divide by a rate");
      }
      return {};
    }
    case SegmentColumn::Kind: {
      int kind = -1;
      // A kind matches by its name, ignoring case, or by its number, but only among this table's
      // kinds.
      for (int choice : kinds_) {
        if (platform::EqualsNoCase(text, kSegmentKindNames[static_cast<std::size_t>(choice)]) ||
            (number && *number == choice)) {
          kind = choice;
        }
      }
      if (kind < 0) return Refuse(row, column, "not a segment kind of this table");
      if (kind == kLoop && k == 0) return Refuse(row, column, "the first row has no segments before it to repeat");
      if (kind == kLoop && doc_.kind[k] != kLoop) {
        // A new loop repeats the segment before it once more, until told otherwise; what
        // the row held there before meant nothing.
        doc_.loopFrom[k] = k - 1;
        // At least two passes, so a new loop actually repeats.
        doc_.loopCount[k] = std::max(doc_.loopCount[k], 2u);
      }
      doc_.kind[k] = kind;
      break;
    }
    case SegmentColumn::LoopFrom: {
      // Only rows before the loop, 0 to k-1, are accepted, which EndTimes relies on.
      if (!number || *number != std::floor(*number) || *number < 0 || *number >= k) {
        return Refuse(row, column, platform::FormatC("a loop repeats rows 0 to %d before it", k - 1));
      }
      doc_.loopFrom[k] = static_cast<std::int32_t>(*number);
      break;
    }
    case SegmentColumn::LoopCount: {
      if (!number || *number != std::floor(*number) || *number < 1 || *number > kMostPasses) {
        return Refuse(row, column, range(1, kMostPasses));
      }
      doc_.loopCount[k] = static_cast<std::uint32_t>(*number);
      break;
    }
    case SegmentColumn::PidSet: {
      if (!number || *number != std::floor(*number) || *number < 1 || *number > kPidSetCount) {
        return Refuse(row, column, range(1, kPidSetCount));
      }
      doc_.pidSet[k] = static_cast<std::int32_t>(*number) - 1;
      break;
    }
    case SegmentColumn::Events: {
      // Clamped to 1..32 so every accepted output fits the 32-bit mask.
      const int outputs = std::clamp(doc_.eventCount, 1, 32);
      const auto mask = ParseEvents(text, outputs);
      if (!mask) return Refuse(row, column, platform::FormatC("list event outputs 1 to %d, e.g. \"1,3\"", outputs));
      doc_.events[k] = *mask;
      break;
    }
    case SegmentColumn::VibTest:
      if (text.size() >= kVibTestNameSize) return Refuse(row, column, "the name is too long");
      SetFixedText(doc_.vibTestName[k], text);
      break;
    // Never reached: Editable refuses end times.
    case SegmentColumn::EndTime: break;
  }
  doc_.BuildDemandCurve();
  doc_.SetModified();
  return {};
}

// Returns empty text on success, else the refusal. rowsFilled stays 0 unless every row was pasted.
std::string SegmentTable::Paste(int firstRow, std::string_view text, int* rowsFilled) {
  if (rowsFilled) *rowsFilled = 0;
  constexpr SegmentColumn kPasteColumns[] = {SegmentColumn::Time, SegmentColumn::Temperature,
                                             SegmentColumn::Humidity, SegmentColumn::Vibration};
  std::vector<std::vector<std::string>> rows;
  std::size_t start = 0;
  int line = 0;
  // <= also reads a last line without a newline; a trailing newline gives an empty line, which is
  // skipped.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(start, end - start);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    start = end + 1;
    ++line;
    auto fields = SplitFields(raw);
    if (fields.empty()) continue;
    const bool anyNumber = std::any_of(fields.begin(), fields.end(), [](const std::string& f) {
      return platform::ParseFiniteNumber(f).has_value();
    });
    // Only the first line can be a header, and only when none of its fields is a number.
    if (rows.empty() && line == 1 && !anyNumber) continue;   // a header line
    // Fields beyond the four paste columns are dropped.
    if (fields.size() > 4) fields.resize(4);
    rows.push_back(std::move(fields));
  }
  if (rows.empty()) return "Nothing to paste: copy rows of time, temperature, humidity and vibration";
  // A start beyond the last row appends after it.
  firstRow = std::clamp(firstRow, 0, doc_.pointCount);
  if (firstRow + static_cast<int>(rows.size()) > doc_.maxPoints) {
    return "Already have the maximum number of segments allowed";
  }
  // Every entry is tried on a copy first, so a bad cell leaves the profile untouched.
  const ChamberProfile before = doc_;
  // Kept so a refused paste also restores the modified flag.
  const bool modifiedBefore = doc_.IsModified();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int row = firstRow + static_cast<int>(i);
    // Rows past the end are made by inserting after the current last point.
    if (row >= doc_.pointCount) doc_.InsertPoint(doc_.pointCount - 1);
    for (std::size_t c = 0; c < rows[i].size(); ++c) {
      // An empty field leaves that cell as it was.
      if (rows[i][c].empty()) continue;
      const std::string refused = Edit(row, kPasteColumns[c], rows[i][c]);
      if (!refused.empty()) {
        static_cast<ChamberProfile&>(doc_) = before;
        doc_.BuildDemandCurve();
        doc_.SetModified(modifiedBefore);
        // The count is of pasted rows, from 1, with a skipped header not counted.
        return "Pasted line " + std::to_string(i + 1) + ": " + refused;
      }
    }
  }
  if (rowsFilled) *rowsFilled = static_cast<int>(rows.size());
  return {};
}

bool SegmentTable::InsertRow(int after) { return doc_.InsertPoint(after); }

bool SegmentTable::DeleteRow(int row) { return doc_.DeletePoint(row); }

}  // namespace kelvora::chamber
