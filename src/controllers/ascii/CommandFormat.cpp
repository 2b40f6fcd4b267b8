/*
 * Formats numbers for command strings with std::to_chars, which does not depend on the locale.
 */
#include "controllers/ascii/CommandFormat.h"

#include <charconv>
#include <cmath>

namespace kelvora::controllers::ascii {

std::string FormatFixed(double value, int decimals, int width) {
  if (!std::isfinite(value)) value = 0.0;
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    std::chars_format::fixed, decimals);
  // If to_chars fails, the text is empty; a shorter result is padded on the left with blanks up to
  // width.
  std::string text(buffer, result.ec == std::errc{} ? result.ptr : buffer);
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string NavigatorWrite(std::string_view command, double value) {
  // The value goes out as whole tenths: 2.5 gives "<command> 25\r" and -2.5 gives
  // "<command>-25\r".
  std::string tenths = FormatFixed(value * 10.0, 0);
  // A value that rounds to zero is written as zero, not "-0".
  if (tenths == "-0") tenths = "0";
  std::string text(command);
  if (tenths.front() != '-') text += ' ';
  text += tenths;
  text += '\r';
  return text;
}

}  // namespace kelvora::controllers::ascii
