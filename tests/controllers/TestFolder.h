#pragma once
// A scratch folder with a chamber.ini for driver tests; removed at the end.
#include <filesystem>
#include <string>
#include <string_view>

#include "support/TempFolder.h"

namespace kelvora::test {

class TestFolder : public TempFolder {
 public:
  std::filesystem::path ini() const { return path() / "chamber.ini"; }
  // Replaces chamber.ini with `text`, lines ended with CR LF as the program writes them.
  void WriteIni(std::string_view text) const {
    std::string bytes;
    for (char c : text) {
      if (c == '\n') bytes += '\r';
      bytes += c;
    }
    WriteBytes(ini(), bytes);
  }
};

}  // namespace kelvora::test
