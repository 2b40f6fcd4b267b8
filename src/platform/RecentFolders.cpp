/*
 * Keeps the per-purpose lists of recently used folders in the machine store. WithRecentFolder
 * works out the new order in memory. RecentFolders reads the Dir values through Stored and filters
 * them to existing directories for Offered. Remember writes the new order back only when it
 * differs, then deletes any values past its end.
 */
#include "platform/RecentFolders.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/MachineStore.h"

namespace kelvora::platform {
namespace {

std::string ValueName(std::size_t i) { return "Dir" + std::to_string(i); }

// "/srv/data/" and "/srv/data" are one folder; "/" stays "/".
std::string_view WithoutTrailingSlash(std::string_view folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  return folder;
}

}  // namespace

std::vector<std::string> WithRecentFolder(std::vector<std::string> list, std::string_view folder) {
  const std::string_view added = WithoutTrailingSlash(folder);
  if (added.empty()) return list;
  // Example: {"/a", "/b/"} with "/b" drops "/b/" and gives {"/b", "/a"}; the new entry never keeps
  // a trailing '/', except for "/" itself.
  std::erase_if(list, [&](const std::string& f) { return WithoutTrailingSlash(f) == added; });
  list.insert(list.begin(), std::string(added));
  if (list.size() > kRecentFolderCount) list.resize(kRecentFolderCount);
  return list;
}

RecentFolders::RecentFolders(const MachineStore& store, std::string purpose)
    : store_(store), purpose_(std::move(purpose)) {}

std::vector<std::string> RecentFolders::Stored() const {
  std::vector<std::string> folders;
  if (purpose_.empty()) return folders;
  for (std::size_t i = 0; i < kRecentFolderCount; ++i) {
    std::optional<std::string> folder = store_.GetString(purpose_, ValueName(i));
    if (!folder || folder->empty()) continue;
    // Among repeats the first, most recent one is kept.
    const bool known = std::any_of(folders.begin(), folders.end(), [&](const std::string& f) {
      return WithoutTrailingSlash(f) == WithoutTrailingSlash(*folder);
    });
    if (!known) folders.push_back(std::move(*folder));
  }
  return folders;
}

std::vector<std::string> RecentFolders::Offered() const {
  std::vector<std::string> folders = Stored();
  std::erase_if(folders, [](const std::string& f) {
    std::error_code ec;
    // The error_code form reports an unreachable folder as missing instead of throwing.
    return !std::filesystem::is_directory(f, ec);
  });
  return folders;
}

bool RecentFolders::Remember(std::string_view folder) const {
  if (purpose_.empty() || WithoutTrailingSlash(folder).empty()) return true;
  const std::vector<std::string> before = Stored();
  const std::vector<std::string> after = WithRecentFolder(before, folder);
  // An unchanged list writes nothing, so choosing again from the folder already at the top leaves
  // the store untouched.
  if (after == before) return true;
  bool ok = true;
  // Every value is still written after a failure; ok only records that one failed.
  for (std::size_t i = 0; i < after.size(); ++i) ok = store_.SetString(purpose_, ValueName(i), after[i]) && ok;
  // A list written with gaps (by hand, or by another program) would keep stale entries.
  for (std::size_t i = after.size(); i < kRecentFolderCount; ++i) {
    if (store_.GetString(purpose_, ValueName(i))) ok = store_.DeleteValue(purpose_, ValueName(i)) && ok;
  }
  return ok;
}

bool RecentFolders::RememberFolderOf(std::string_view file) const {
  const std::size_t cut = file.find_last_of('/');
  if (cut == std::string_view::npos) return true;   // no folder to remember
  // "/x.qcp" gives "/" and "/srv/data/x.qcp" gives "/srv/data".
  return Remember(cut == 0 ? std::string_view("/") : file.substr(0, cut));
}

}  // namespace kelvora::platform
