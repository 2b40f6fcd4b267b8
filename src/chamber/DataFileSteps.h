#pragma once
// Next Data and Previous Data: stepping through the data files (".qcd") of the folder of
// the data file on show. The list is made at the first step and kept, sorted by name
// (byte order), so the automatic names of one test follow each other in save order.
#include <optional>
#include <string>
#include <vector>

namespace kelvora::chamber {

class DataFileSteps {
 public:
  // The file after (direction +1) or before (-1) the last one stepped to, or `current`
  // at the first step; nullopt at either end. The position moves even when the caller
  // cannot open the file, so a damaged file is stepped over. A position no longer in
  // the list steps from where its name sorts.
  std::optional<std::string> Step(const std::string& current, int direction);
  // Forget the list and the position (another test was opened).
  void Reset() {
    list_.clear();
    position_.clear();
    built_ = false;
  }
  const std::vector<std::string>& list() const { return list_; }

 private:
  bool built_ = false;
  std::vector<std::string> list_;
  std::string position_;
};

// The data files in `folder`: regular files whose names end in ".qcd" (any case),
// sorted by name; an unreadable folder has none.
std::vector<std::string> ListDataFiles(const std::string& folder);

}  // namespace kelvora::chamber
