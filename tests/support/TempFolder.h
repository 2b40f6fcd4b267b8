#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it
// when the object goes away.
#include <filesystem>
#include <string>

namespace kelvora::test {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // The folder as the settings keep folders: ending in "/".
  std::string WithSlash() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
};

// Writes bytes exactly as given (no line-end translation).
void WriteBytes(const std::filesystem::path& file, const std::string& bytes);
std::string ReadBytes(const std::filesystem::path& file);

}  // namespace kelvora::test
