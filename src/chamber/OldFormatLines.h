#pragma once
// Line reader of the older generation's text files (".chm" profiles, ".rsk" data): one
// value per line at fixed line positions, nothing named or tagged. Each line is read
// into a 48-byte buffer, so at most 47 characters of it count; a missing line (past the
// end of the file) reads as empty, and a line without a number as 0.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelvora::chamber {

inline constexpr std::size_t kOldLineChars = 47;

class OldFormatLines {
 public:
  explicit OldFormatLines(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // The next line: without its line end (LF, or CR LF as the Windows text mode read
  // it), cut at the first zero byte as the old C string was, and at 47 characters.
  // Longer lines are cut rather than split into two, so one long text line (a profile
  // path) cannot shift every value after it onto the wrong line.
  std::string_view Text();
  double Real();    // leading decimal number of the line, 0 when there is none
  int Integer();    // leading integer of the line, 0 when there is none
  void Skip(int lines);

  // 1-based number of the line the next read returns.
  long long NextLineNumber() const { return line_ + 1; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  long long line_ = 0;
};

// A value read as a double, stored in a float field: beyond the float range it becomes
// the infinity of its sign (what the old program's conversion gave), not undefined.
float ToStoredFloat(double value);

}  // namespace kelvora::chamber
