/*
 * Builds timestamped log lines and appends them to a file: DaqLogLineNow reads the system clock,
 * splits off the milliseconds and passes local time to FormatDaqLogLine, and AppendDaqLogLine
 * writes one finished line.
 */
#include "daq/DaqLog.h"

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/Text.h"

namespace kelvora::daq {

std::string FormatDaqLogLine(const std::tm& local, int millisecond, std::string_view context,
                             std::string_view message) {
  // The views need not end in a null character, so they are copied before being passed to %s.
  const std::string contextText(context), messageText(message);
  return platform::FormatC("%4d-%02d-%02d %2d:%02d:%02d %03d : %-30s:%s\n", local.tm_year + 1900, local.tm_mon + 1,
                           local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millisecond, contextText.c_str(),
                           messageText.c_str());
}

std::string DaqLogLineNow(std::string_view context, std::string_view message) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Milliseconds within the current second, e.g. 1234567 ms since the epoch gives 567.
  const auto millisecond =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  return FormatDaqLogLine(local, static_cast<int>(millisecond), context, message);
}

bool AppendDaqLogLine(const std::string& path, std::string_view line) {
  if (path.empty()) return false;
  std::ofstream file(path, std::ios::binary | std::ios::app);
  if (!file) {
    // The log's folder (the user's state folder by default) may not exist yet.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    file.open(path, std::ios::binary | std::ios::app);
    if (!file) return false;
  }
  file.write(line.data(), static_cast<std::streamsize>(line.size()));
  // Closing flushes the line, so a failed write shows up in the check below.
  file.close();
  return !file.fail();
}

}  // namespace kelvora::daq
