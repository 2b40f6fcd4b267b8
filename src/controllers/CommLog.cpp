/*
 * Writes a hex dump of each frame a driver sends or receives to a log file, but only when the ini
 * turns it on. OpenIfEnabled decides whether to log and creates the file. Sent and Received both
 * go through Dump. Dump formats the text outside the lock, then writes and flushes it under the
 * mutex, so dumps from different threads never interleave.
 */
#include "controllers/CommLog.h"

#include <filesystem>
#include <system_error>

#include "platform/Log.h"

namespace kelvora::controllers {

std::unique_ptr<CommLog> CommLog::OpenIfEnabled(const platform::IniFile& ini,
                                                const std::filesystem::path& folder) {
  // A missing key reads as 0, so logging stays off unless the key is set to a nonzero value.
  if (ini.GetInt("System Parameters", "Debug Communications", 0) == 0) return nullptr;
  std::filesystem::path path = folder / "debug.txt";
  std::error_code ignored;
  // Errors from making the folder and removing the old file are ignored; only a failed fopen stops
  // the log.
  std::filesystem::create_directories(folder, ignored);
  std::filesystem::remove(path, ignored);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    platform::LogWarning("communication log not created: " + path.string());
    return nullptr;
  }
  return std::make_unique<CommLog>(file);
}

CommLog::~CommLog() {
  if (file_) std::fclose(file_);
}

std::string CommLog::Format(std::string_view marker, std::string_view bytes) {
  // Text lines end with CR LF like every text file the program writes.
  std::string out(marker);
  out += "\r\n";
  char cell[8];
  for (unsigned char b : bytes) {
    // Because of "%2x", byte 0x0A becomes " a " and 0xFF becomes "ff ". That is at most three
    // characters plus the terminator, so cell has room.
    std::snprintf(cell, sizeof cell, "%2x ", b);
    out += cell;
  }
  out += "\r\n";
  return out;
}

void CommLog::Dump(std::string_view marker, std::string_view bytes) {
  std::string text = Format(marker, bytes);
  std::lock_guard lock(mutex_);
  std::fwrite(text.data(), 1, text.size(), file_);
  // The flush puts each dump on disk at once.
  std::fflush(file_);
}

}  // namespace kelvora::controllers
