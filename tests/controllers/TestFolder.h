#pragma once
// A scratch folder with a chamber.ini for driver tests; removed at the end.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace kelvora::test {

class TestFolder {
 public:
  TestFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvora-ctl-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TestFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path ini() const { return path_ / "chamber.ini"; }
  // Replaces chamber.ini with `text` (lines end with CR LF as the program writes them).
  void WriteIni(std::string_view text) const {
    std::ofstream out(ini(), std::ios::binary | std::ios::trunc);
    for (char c : text) {
      if (c == '\n') out << '\r';
      out << c;
    }
  }

 private:
  std::filesystem::path path_;
};

}  // namespace kelvora::test
