#pragma once
// The folders a file dialog offers as recently used, one list per purpose ("Data",
// "Template", "Profile", "Oscivane"): kept in the machine store under the purpose's key
// as the values "Dir0" (most recent) to "Dir9". Folders that have gone stay in the store
// (a mount may come back) but are not offered.
#include <string>
#include <string_view>
#include <vector>

namespace kelvora::platform {

class MachineStore;

inline constexpr std::size_t kRecentFolderCount = 10;

// `list` with `folder` put first: no duplicates (a trailing "/" does not count), at most
// kRecentFolderCount entries. An empty folder leaves the list as it was.
std::vector<std::string> WithRecentFolder(std::vector<std::string> list, std::string_view folder);

class RecentFolders {
 public:
  // An empty purpose is a dialog without a list: it reads as empty and remembers nothing.
  RecentFolders(const MachineStore& store, std::string purpose);

  // As stored, most recent first; missing and empty values and repeats are skipped.
  std::vector<std::string> Stored() const;
  // The stored folders that exist now: what the dialog offers.
  std::vector<std::string> Offered() const;
  // The folder of a file just chosen goes to the top. False when the store refused.
  bool Remember(std::string_view folder) const;
  // The same for a chosen file's path.
  bool RememberFolderOf(std::string_view file) const;

 private:
  const MachineStore& store_;
  std::string purpose_;
};

}  // namespace kelvora::platform
