#pragma once
// The rows of a test schedule: the stored list ([Test Schedule] "Number %02i" in
// chamber.ini) and test-schedule files (".qtl": one row a line, CR LF, test rows as the
// window shows them, "%d) %s").
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora::platform { class IniFile; }

namespace kelvora::automation {

inline constexpr int kScheduleRows = 50;
inline constexpr const char* kScheduleSection = "Test Schedule";

// "Number %02i".
std::string ScheduleRowKey(int row);
bool IsLoopRow(std::string_view row);
// "* LOOP %d times from test %d".
std::string LoopRowText(int count, int targetRow);
// A test row's path: the text after the first ") ", the whole row when it has none.
std::string_view RowPath(std::string_view row);

// The non-empty lines of a schedule file, CR LF or LF; with `pathsOnly` each test row
// reduced to its path, as the command-line loader takes them.
std::vector<std::string> ParseScheduleLines(std::string_view bytes, bool pathsOnly);
// A regular file of bounded size; nullopt when it cannot be read.
std::optional<std::string> ReadScheduleFile(const std::string& path);
// Every row followed by CR LF.
std::string ScheduleFileText(const std::vector<std::string>& rows);

// The stored row `row` (1-based), at most 255 characters; empty past the end.
std::string ReadScheduleRow(const platform::IniFile& ini, int row);
// Rows 1..50 as stored, empty rows skipped.
std::vector<std::string> ReadStoredSchedule(const platform::IniFile& ini);
// Clears every stored row, then stores `rows` from row 1 on, each test row as its path.
// False when a row could not be written.
bool StoreSchedule(const platform::IniFile& ini, const std::vector<std::string>& rows);

}  // namespace kelvora::automation
