/*
 * Deals with temporary files left by interrupted saves at start-up. FindLeftoverSaves walks each
 * folder to a limited depth, with one entry count shared by all folders, and keeps regular
 * non-link files with a dotted, marked name that are at least a minute old. ReportStartupProblems
 * warns once per unreadable settings file, then searches the data folder and the machine store's
 * folder. One Yes/No answer removes or renames all the leftovers it found.
 */
#include "station/StartupChecks.h"

#include <chrono>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/Log.h"

namespace kelvora::station {

namespace {

constexpr int kSearchDepth = 3;               // data folder, Data/, Data/<profile>/
constexpr std::size_t kMaxEntriesSeen = 20000;   // a huge folder does not hold up the start
constexpr auto kMinimumAge = std::chrono::minutes(1);

bool IsLeftoverName(const std::string& name) {
  return name.size() > 1 && name.front() == '.' && name.find(platform::kSaveTempMarker) != std::string::npos;
}

}  // namespace

std::vector<std::filesystem::path> FindLeftoverSaves(const std::vector<std::filesystem::path>& folders) {
  namespace fs = std::filesystem;
  std::vector<fs::path> found;
  const auto now = fs::file_time_type::clock::now();
  std::size_t seen = 0;
  for (const fs::path& folder : folders) {
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      // The count runs over all folders; once it passes the limit, the files found so far are
      // returned.
      if (++seen > kMaxEntriesSeen) return found;
      // Entries at depth 2 are still listed, but folders there are not entered, so files up to two
      // folders below each root are seen.
      if (it.depth() >= kSearchDepth - 1) it.disable_recursion_pending();
      std::error_code statError;
      if (!it->is_regular_file(statError) || it->is_symlink(statError)) continue;
      if (!IsLeftoverName(it->path().filename().string())) continue;
      const auto written = it->last_write_time(statError);
      if (statError || now - written < kMinimumAge) continue;
      found.push_back(it->path());
    }
  }
  return found;
}

std::filesystem::path RecoveredName(const std::filesystem::path& leftover) {
  std::string name = leftover.filename().string();
  const auto marker = name.find(platform::kSaveTempMarker);
  // For ".NAME" + marker + "X1", base drops the leading dot and stops before the marker, giving
  // "NAME", and suffix is "X1", so the result is "NAME.recovered-X1". The name must contain the
  // marker, which FindLeftoverSaves ensures.
  std::string base = name.substr(1, marker - 1);
  std::string suffix = name.substr(marker + platform::kSaveTempMarker.size());
  return leftover.parent_path() / (base + ".recovered-" + suffix);
}

void ReportStartupProblems(const config::LoadResult& loaded, const std::filesystem::path& machineStoreFile,
                           platform::Prompt& prompt) {
  for (const std::string& why : loaded.unreadable) {
    platform::LogError(why);
    prompt.Show("A settings file cannot be read:\n" + why +
                    "\n\nThe program goes on with the default settings and leaves the file as it is.",
                "Settings", platform::Buttons::Ok, platform::Icon::Warning, true);
  }

  std::vector<std::filesystem::path> folders{loaded.folders.data};
  // A bare file name adds no folder to search.
  if (machineStoreFile.has_parent_path()) folders.push_back(machineStoreFile.parent_path());
  const auto leftovers = FindLeftoverSaves(folders);
  if (leftovers.empty()) return;
  std::string list;
  for (const auto& file : leftovers) list += "\n" + file.string();
  platform::LogWarning("temporary files of interrupted saves:" + list);
  const auto answer = prompt.Show(
      "Saves that were interrupted (a crash or power loss) left these temporary files; they may "
      "hold newer data than the file beside them:" + list +
          "\n\nRemove them? Choose No to keep each one as NAME.recovered-... beside it.",
      "Interrupted Saves", platform::Buttons::YesNo, platform::Icon::Question, true);
  for (const auto& file : leftovers) {
    std::error_code ec;
    // One answer covers every file; any answer other than Yes keeps them under the recovered name.
    if (answer == platform::Answer::Yes) {
      std::filesystem::remove(file, ec);
    } else {
      std::filesystem::rename(file, RecoveredName(file), ec);
    }
    // A failed remove or rename is logged, and the remaining files are still handled.
    if (ec) platform::LogWarning("cannot tidy " + file.string() + ": " + ec.message());
  }
}

}  // namespace kelvora::station
