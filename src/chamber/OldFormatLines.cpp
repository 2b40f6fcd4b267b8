/*
 * Reads an old-format text file one line at a time from a byte span, keeping a byte position and a
 * line counter between calls. Real, Integer and Skip each take their lines through Text.
 * ToStoredFloat narrows a double to a float and gives signed infinity beyond the float range.
 */
#include "chamber/OldFormatLines.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Text.h"

namespace kelvora::chamber {

std::string_view OldFormatLines::Text() {
  // Counted even past the end of the data, so NextLineNumber keeps advancing over lines that read
  // as empty.
  ++line_;
  if (pos_ >= bytes_.size()) return {};
  const auto* begin = reinterpret_cast<const char*>(bytes_.data()) + pos_;
  const std::size_t left = bytes_.size() - pos_;
  std::string_view rest(begin, left);
  const std::size_t lineFeed = rest.find('\n');
  std::string_view line = rest.substr(0, lineFeed);
  pos_ = lineFeed == std::string_view::npos ? bytes_.size() : pos_ + lineFeed + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // With no zero byte, find returns npos and the min falls back to 47 characters.
  line = line.substr(0, std::min(line.find('\0'), kOldLineChars));
  return line;
}

double OldFormatLines::Real() { return platform::ParseDoubleLikeAtof(Text()); }

int OldFormatLines::Integer() { return platform::ParseIntLikeAtoi(Text()); }

void OldFormatLines::Skip(int lines) {
  for (int i = 0; i < lines; ++i) (void)Text();
}

float ToStoredFloat(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (value > kMax) return std::numeric_limits<float>::infinity();
  if (value < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

}  // namespace kelvora::chamber
