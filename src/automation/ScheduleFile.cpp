/*
 * Converts schedule rows between the INI's fifty numbered keys and the CR LF lines of a schedule
 * file. Loop rows, marked by a leading '*', pass through whole, while test rows may carry an "n) "
 * prefix that RowPath strips before storing or loading.
 */
#include "automation/ScheduleFile.h"

#include <sys/stat.h>

#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/Text.h"

namespace kelvora::automation {
namespace {

// Fifty rows of paths fit many times over; anything larger is not a schedule.
constexpr std::int64_t kMostScheduleBytes = 1 << 20;

}  // namespace

// Row 7 gives "Number 07".
std::string ScheduleRowKey(int row) { return platform::FormatC("Number %02i", row); }

bool IsLoopRow(std::string_view row) { return !row.empty() && row.front() == '*'; }

std::string LoopRowText(int count, int targetRow) {
  return platform::FormatC("* LOOP %d times from test %d", count, targetRow);
}

std::string_view RowPath(std::string_view row) {
  const auto cut = row.find(") ");
  // A row without ") " is its own path; "3) /t/a.qcp" gives "/t/a.qcp".
  return cut == std::string_view::npos ? row : row.substr(cut + 2);
}

std::vector<std::string> ParseScheduleLines(std::string_view bytes, bool pathsOnly) {
  std::vector<std::string> rows;
  while (!bytes.empty()) {
    const auto end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes = end == std::string_view::npos ? std::string_view{} : bytes.substr(end + 1);
    // One trailing CR is removed per line, and a last line without a newline is still kept.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    rows.emplace_back(pathsOnly ? RowPath(line) : line);
  }
  return rows;
}

std::optional<std::string> ReadScheduleFile(const std::string& path) {
  struct stat st{};
  // Type and size are checked before reading and the size again after, as the file can grow in
  // between.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMostScheduleBytes) {
    return std::nullopt;
  }
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes) || static_cast<std::int64_t>(bytes.size()) > kMostScheduleBytes) {
    return std::nullopt;
  }
  return bytes;
}

std::string ScheduleFileText(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + "\r\n";
  return text;
}

std::string ReadScheduleRow(const platform::IniFile& ini, int row) {
  // Rows outside 1 to 50 return empty without reading the file.
  if (row < 1 || row > kScheduleRows) return {};
  return ini.GetString(kScheduleSection, ScheduleRowKey(row), "", 256);
}

std::vector<std::string> ReadStoredSchedule(const platform::IniFile& ini) {
  std::vector<std::string> rows;
  for (int row = 1; row <= kScheduleRows; ++row) {
    std::string text = ReadScheduleRow(ini, row);
    // Empty rows are dropped, so stored rows 1 and 3 come back as two rows.
    if (!text.empty()) rows.push_back(std::move(text));
  }
  return rows;
}

bool StoreSchedule(const platform::IniFile& ini, const std::vector<std::string>& rows) {
  bool ok = true;
  for (int row = 1; row <= kScheduleRows; ++row) {
    // Only rows that read non-empty are deleted; a failed delete or write makes the result false,
    // but the rest still run.
    if (!ReadScheduleRow(ini, row).empty()) ok = ini.DeleteKey(kScheduleSection, ScheduleRowKey(row)) && ok;
  }
  // Rows past the fiftieth are not stored.
  for (std::size_t i = 0; i < rows.size() && i < static_cast<std::size_t>(kScheduleRows); ++i) {
    const std::string_view text = IsLoopRow(rows[i]) ? std::string_view(rows[i]) : RowPath(rows[i]);
    ok = ini.WriteString(kScheduleSection, ScheduleRowKey(static_cast<int>(i) + 1), text) && ok;
  }
  return ok;
}

}  // namespace kelvora::automation
