/*
 * Lists the ".qcd" data files of a folder and steps through them from a remembered position. The
 * first Step builds the list from the folder of the current file and spells the position as the
 * list spells its entries. Later steps reuse that list until Reset, so files added after the first
 * step are not seen.
 */
#include "chamber/DataFileSteps.h"

#include <algorithm>
#include <filesystem>

#include "platform/Text.h"

namespace kelvora::chamber {

std::vector<std::string> ListDataFiles(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder), ec);
  const std::filesystem::directory_iterator end;
  // increment(ec) is used instead of ++ so an error partway through ends the loop instead of
  // throwing; the files found so far are kept.
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Names shorter than five characters are skipped, so a file named only ".qcd" is not listed.
    if (name.size() < 5 || !platform::EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".qcd")) continue;
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    files.push_back(it->path().string());
  }
  // Step searches this list with lower_bound, which needs the sorted order.
  std::sort(files.begin(), files.end());
  return files;
}

namespace {

std::filesystem::path FolderOf(const std::string& file) {
  const std::filesystem::path folder = std::filesystem::path(file).parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace

std::optional<std::string> DataFileSteps::Step(const std::string& current, int direction) {
  if (!built_) {
    const std::filesystem::path folder = FolderOf(current);
    list_ = ListDataFiles(folder.string());
    // Spelled as the list spells its entries (folder, then name).
    position_ = (folder / std::filesystem::path(current).filename()).string();
    built_ = true;
  }
  const auto at = std::lower_bound(list_.begin(), list_.end(), position_);
  const bool present = at != list_.end() && *at == position_;
  std::ptrdiff_t index = at - list_.begin();
  // Forward from a present entry moves one on; from an absent name, lower_bound already points at
  // the next larger entry. Backward always takes the entry before lower_bound. For example, with
  // list [a, c] and position b, forward gives c and backward gives a.
  index += direction > 0 ? (present ? 1 : 0) : -1;
  if (index < 0 || index >= static_cast<std::ptrdiff_t>(list_.size())) return std::nullopt;
  position_ = list_[static_cast<std::size_t>(index)];
  return position_;
}

}  // namespace kelvora::chamber
