/*
 * Shows start offsets as clock text with a day count and reads typed offsets back into whole
 * seconds. A text that is one plain number is taken as minutes. Any other text is scanned for
 * numbers: a number followed by a unit letter is added to that unit, and numbers without a letter
 * fill seconds, minutes, hours and days from the right. The helpers in the anonymous namespace
 * serve only the parser.
 */
#include "chamber/StartOffset.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace kelvora::chamber {

// Each field is taken from the total with division and remainder, so 90061 s gives 1 day, 25 % 24
// = 1 h, 1501 % 60 = 1 min and 1 s, shown as "1 Days 01:01:01".
std::string FormatStartOffset(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  const std::int64_t days = seconds / 86400;
  const int hours = static_cast<int>(seconds / 3600 % 24);
  const int minutes = static_cast<int>(seconds / 60 % 60);
  const int secs = static_cast<int>(seconds % 60);
  char text[64];
  if (days == 0) {
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", hours, minutes, secs);
  } else {
    std::snprintf(text, sizeof text, "%lld Days %02d:%02d:%02d", static_cast<long long>(days),
                  hours, minutes, secs);
  }
  return text;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True only when the text has at least one digit and nothing but digits and dots, so empty text
// and "." alone are false.
bool IsPlainNumber(std::string_view text) {
  bool digit = false;
  for (char c : text) {
    if (IsDigit(c)) {
      digit = true;
    } else if (c != '.') {
      return false;
    }
  }
  return digit;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Digits with at most one decimal point, starting at `pos`.
double ReadNumber(std::string_view text, std::size_t& pos) {
  double whole = 0;
  // Zero while still in the whole part; after the decimal point it is the weight of the next
  // digit, so "2.75" adds 0.7 and then 0.05. `pos` is left on the first character not read, which
  // the caller goes on from.
  double scale = 0;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (IsDigit(c)) {
      if (scale == 0) {
        whole = whole * 10 + (c - '0');
      } else {
        whole += (c - '0') * scale;
        scale /= 10;
      }
    } else if (c == '.' && scale == 0) {
      scale = 0.1;
    } else {
      break;
    }
  }
  return whole;
}

}  // namespace

std::optional<std::int64_t> ParseStartOffset(std::string_view text) {
  text = Trim(text);
  if (IsPlainNumber(text)) {
    std::size_t pos = 0;
    // A plain number is minutes, so "1.5" becomes 90 seconds, rounded to the nearest second.
    return static_cast<std::int64_t>(std::llround(ReadNumber(text, pos) * 60.0));
  }
  // days, hours, minutes, seconds
  double parts[4] = {0, 0, 0, 0};
  std::vector<double> unlettered;
  bool any = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Skips every character that cannot start a number, such as ':' separators. A '.' starts a
    // number only when a digit follows it.
    if (!IsDigit(text[pos]) && !(text[pos] == '.' && pos + 1 < text.size() && IsDigit(text[pos + 1]))) {
      ++pos;
      continue;
    }
    const double value = ReadNumber(text, pos);
    any = true;
    std::size_t look = pos;
    while (look < text.size() && text[look] == ' ') ++look;
    // Spaces before the unit letter are allowed. OR-ing 0x20 folds an ASCII capital to lower case,
    // so "H" and "h" both match. Only the first letter counts: in "5min" the 'm' is taken and "in"
    // is skipped.
    const char unit = look < text.size() ? static_cast<char>(text[look] | 0x20) : '\0';
    const int index = unit == 'd' ? 0 : unit == 'h' ? 1 : unit == 'm' ? 2 : unit == 's' ? 3 : -1;
    if (index >= 0) {
      parts[index] += value;
      // Only a matched unit letter is consumed. After an unlettered number, the following
      // character is skipped by the test above.
      pos = look + 1;
    } else {
      unlettered.push_back(value);
    }
  }
  // Text without any digit, for example "abc" or "", gives nullopt.
  if (!any) return std::nullopt;
  // The last unlettered number is seconds, the one before it minutes, and so on.
  int slot = 3;
  // "1d 2:30" puts 1 into days and fills 30 into seconds and 2 into minutes. Beyond four
  // unlettered numbers, the leftmost extra ones are dropped.
  for (auto it = unlettered.rbegin(); it != unlettered.rend() && slot >= 0; ++it, --slot) {
    parts[slot] += *it;
  }
  const double seconds = parts[0] * 86400 + parts[1] * 3600 + parts[2] * 60 + parts[3];
  return static_cast<std::int64_t>(std::llround(seconds));
}

}  // namespace kelvora::chamber
