#pragma once
// Private-profile settings file (chamber.ini): sections in brackets, key=value lines.
// Every call opens, reads and (for writes) rewrites the file: the program keeps no
// cached copy, so a value written anywhere is seen by the next read everywhere.
// Section and key names compare without regard to ASCII case; CR LF and LF read
// alike; writes keep every other line and comment and end lines with CR LF.
// Text is passed through as bytes (Windows-1252 in files written on Windows).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora::platform {

struct IniKeyIndex;

class IniFile {
 public:
  explicit IniFile(std::filesystem::path path);

  const std::filesystem::path& path() const { return path_; }

  // A copy whose reads see the file as it is now, read once: for a batch of reads (the
  // channel labels are dozens, each otherwise a read of the whole file). Its writes go
  // to the file as ever; its reads do not see them. A snapshot's snapshot is itself.
  IniFile Snapshot() const;

  // Integer read with the platform's rules: leading white space, optional sign and
  // decimal digits (overflow wraps at 32 bits); text that does not start with a number
  // reads as 0; a missing key, or an empty value, gives `defaultValue`.
  int GetInt(std::string_view section, std::string_view key, int defaultValue) const;

  // String read into a buffer of `bufferSize` bytes (terminating zero included), so at
  // most bufferSize - 1 bytes come back. Surrounding white space and one pair of
  // enclosing quotes are removed, as the platform does.
  std::string GetString(std::string_view section, std::string_view key,
                        std::string_view defaultValue, std::size_t bufferSize = 256) const;

  // Real read as text (default text used when the key is missing) then converted with
  // the standard text-to-float rule (unreadable text gives 0.0).
  double GetReal(std::string_view section, std::string_view key, std::string_view defaultText,
                 std::size_t bufferSize = 256) const;

  // True when the file can be read or does not exist yet; false with the reason (naming
  // the file) when it exists but cannot be read. Such a file is never written over:
  // reads give the defaults and writes fail.
  bool Readable(std::string* error = nullptr) const;

  // The raw value when the key exists.
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;

  // Writes create the file and the section when needed (not the folder). Each holds the
  // advisory lock beside the file (FileLock) for its read-modify-write. Return false
  // when the file cannot be read or written (the old file is then left as it was), and refuse a
  // section, key or value that would change the file's structure (a line break, "]" in
  // a section name, "=" in a key).
  bool WriteString(std::string_view section, std::string_view key, std::string_view value) const;
  bool WriteInt(std::string_view section, std::string_view key, int value) const;
  bool DeleteKey(std::string_view section, std::string_view key) const;

  // Struct values in the platform's layout: two upper-case hex digits per byte followed
  // by two hex digits of the checksum (sum of the bytes modulo 256). A read succeeds only
  // when the stored value has exactly the requested size and a matching checksum.
  bool WriteStruct(std::string_view section, std::string_view key,
                   std::span<const std::uint8_t> bytes) const;
  bool GetStruct(std::string_view section, std::string_view key,
                 std::span<std::uint8_t> bytes) const;

  // Parsing and formatting on bytes in memory, so tests and fuzzers need no files.
  // Only the first section of a name counts, and in it the first line of a key.
  static std::optional<std::string> FindIn(std::string_view text, std::string_view section,
                                           std::string_view key);
  static std::string WithValue(std::string_view text, std::string_view section,
                               std::string_view key, std::optional<std::string_view> value);

 private:
  bool Rewrite(std::string_view section, std::string_view key, std::optional<std::string_view> value) const;

  std::filesystem::path path_;
  bool frozen_ = false;
  std::shared_ptr<const IniKeyIndex> snapshot_;   // what a snapshot's reads see
};

}  // namespace kelvora::platform
