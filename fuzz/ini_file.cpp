// The settings-file reader and writer on arbitrary bytes. The first line of the input
// names a section and a key ("section|key"); the rest is the file.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/IniFile.h"
#include "platform/Text.h"

using kelvora::platform::IniFile;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void Probe(std::string_view text, std::string_view section, std::string_view key) {
  if (auto value = IniFile::FindIn(text, section, key)) {
    kelvora::platform::ParseIntLikeAtoi(*value);
    kelvora::platform::ParseDoubleLikeAtof(*value);
  }
  // A write, read back, gives what was written, and a second identical write changes nothing.
  const std::string written = IniFile::WithValue(text, section, key, "42");
  if (written == text) return;   // refused: the name would change the file's structure
  Check(IniFile::FindIn(written, section, key) == std::string("42"));
  Check(IniFile::WithValue(written, section, key, "42") == written);
  // Deleting removes exactly one line (a duplicate key further down may then show).
  const std::string removed = IniFile::WithValue(written, section, key, std::nullopt);
  auto lines = [](const std::string& s) { return std::count(s.begin(), s.end(), '\n'); };
  Check(lines(removed) == lines(written) - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto lineEnd = input.find('\n');
  std::string_view header = input.substr(0, lineEnd);
  std::string_view text = lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1);
  const auto bar = header.find('|');
  std::string_view section = header.substr(0, bar);
  std::string_view key = bar == std::string_view::npos ? std::string_view("Key") : header.substr(bar + 1);

  Probe(text, section, key);
  Probe(text, "System Parameters", "Dew Override");
  Probe(input, "Units", "Temperature");
  return 0;
}
