/*
 * Turns controller replies into numbers, loop-off flags and event bit masks, returning nothing on
 * an error marker or an unreadable value. Numbers go through ParseDecimal, which uses
 * std::from_chars and so does not depend on the locale.
 */
#include "controllers/ascii/ReplyParsers.h"

#include <charconv>
#include <cstddef>
#include <string>

namespace kelvora::controllers::ascii {
namespace {

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

std::string_view SkipBlanks(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  return start == std::string_view::npos ? std::string_view{} : text.substr(start);
}

}  // namespace

std::optional<double> ParseDecimal(std::string_view text) {
  text = SkipBlanks(text);
  // from_chars takes a leading minus but no plus.
  if (!text.empty() && text.front() == '+') {
    // A single leading plus is dropped, and "+-5" is rejected rather than read as negative.
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Text after the number is ignored, so "12.5 C" gives 12.5.
  if (error != std::errc{} || end == text.data()) return std::nullopt;
  return value;
}

std::optional<double> ParseSunNumber(std::string_view line) {
  // A line that holds both "ER" and "OK" counts as an error reply.
  if (Contains(line, "ER") && Contains(line, "OK")) return std::nullopt;
  std::string text(SkipBlanks(line));
  // The sign that follows the mantissa is the exponent's; the sign in front is the
  // number's own. Marking it "e" keeps the exponent's sign ("2.5-1" is 0.25).
  const std::size_t sign = text.find_first_of("+-", 1);
  // The search starts at index 1 to skip the number's own sign: "-1.5+2" becomes "-1.5e+2", which
  // is -150, while "1.5e-3" is left as it is.
  if (sign != std::string::npos && text[sign - 1] != 'e' && text[sign - 1] != 'E') {
    text.insert(sign, 1, 'e');
  }
  return ParseDecimal(text);
}

std::optional<double> ParseJcNumber(std::string_view line) {
  if (Contains(line, "?")) return std::nullopt;
  return ParseDecimal(line);
}

bool IsJcLoopOff(std::string_view line) { return Contains(line, "--"); }

std::optional<int> ParseJcEvents(std::string_view line) {
  // The reply needs more than eight characters; when character k is '1', bit k is set, so
  // "10000001" followed by anything gives 0x81.
  if (Contains(line, "?") || line.size() <= 8) return std::nullopt;
  int events = 0;
  for (int k = 0; k < 8; ++k) {
    if (line[static_cast<std::size_t>(k)] == '1') events |= 1 << k;
  }
  return events;
}

std::optional<double> ParseNavigatorTenths(std::string_view reply) {
  if (reply.empty() || Contains(reply, "BAD")) return std::nullopt;
  // The first character is the sign: "-" or, for positive values, "+" or a blank.
  const bool negative = reply.front() == '-';
  // The reply is a blank, '+' or '-' followed by digits: "+125" and " 125" give 12.5, and "-05"
  // gives -0.5.
  std::string_view digits = reply.substr(1);
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  const auto tenths = ParseDecimal(digits);
  if (!tenths) return std::nullopt;
  const double value = *tenths * 0.1;
  return negative ? -value : value;
}

std::optional<int> ParseNavigatorInteger(std::string_view reply) {
  if (Contains(reply, "BAD")) return std::nullopt;
  reply = SkipBlanks(reply);
  int value = 0;
  const auto [end, error] = std::from_chars(reply.data(), reply.data() + reply.size(), value);
  if (error != std::errc{} || end == reply.data()) return std::nullopt;
  return value;
}

std::optional<double> ParseSystemsPlusValue(std::string_view reply) {
  if (Contains(reply, "Error")) return std::nullopt;
  const std::size_t ok = reply.find("ok\r");
  // The value must come before "ok\r". Blanks and line ends in front of it are skipped, so
  // "23.4\rok\r" gives 23.4.
  if (ok == std::string_view::npos || ok == 0) return std::nullopt;
  std::string_view value = reply.substr(0, ok);
  const std::size_t start = value.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return std::nullopt;
  return ParseDecimal(value.substr(start));
}

// Any "ok" counts, even one inside a longer word.
bool IsSystemsPlusOk(std::string_view reply) { return Contains(reply, "ok"); }

std::optional<int> ParseSystemsPlusEvents(std::string_view reply) {
  if (Contains(reply, "Error") || !IsSystemsPlusOk(reply)) return std::nullopt;
  int events = 0;
  int states = 0;
  std::size_t pos = 0;
  // Takes the first six "true" or "false" words in order, and the earlier match wins because a
  // missing word's npos compares larger. State k sets bit k, so "true false true false false true"
  // gives 0x25; fewer than six states gives nothing.
  while (states < 6 && pos < reply.size()) {
    const std::size_t t = reply.find("true", pos);
    const std::size_t f = reply.find("false", pos);
    if (t == std::string_view::npos && f == std::string_view::npos) break;
    if (t < f) {
      events |= 1 << states;
      pos = t + 4;
    } else {
      pos = f + 5;
    }
    ++states;
  }
  if (states < 6) return std::nullopt;
  return events;
}

}  // namespace kelvora::controllers::ascii
