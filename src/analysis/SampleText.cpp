/*
 * Turns text of comma- or tab-separated numbers into one vector of samples per column, each line
 * giving one row. The first non-blank line fixes the column count, at most kMaxChannels, and each
 * later non-blank line must have exactly that many values. Any failure stops parsing, clears every
 * column and leaves a message naming the 1-based line; input without values reports no samples.
 */
#include "analysis/SampleText.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "analysis/AnalysisSettings.h"

namespace kelvora::analysis {
namespace {

std::string_view Trim(std::string_view text) {
  // Newline is not in the set because lines are split on it; trimming a carriage return lets lines
  // that end in \r\n parse.
  const auto isSpace = [](char c) { return c == ' ' || c == '\r' || c == '\t' || c == '\v' || c == '\f'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool ParseValue(std::string_view text, float& value) {
  // std::from_chars accepts no leading plus, so one is dropped here, and a bare plus then fails as
  // empty.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  double parsed = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // The whole field must be consumed, so trailing text such as units makes the value fail.
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  value = static_cast<float>(parsed);
  // Infinities and NaN fail this final test.
  return std::isfinite(value);
}

// Printable and short, so an error names what it found without echoing a whole line.
std::string Quote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text.substr(0, 40)) quoted += (c >= 0x20 && c < 0x7F) ? c : '?';
  if (text.size() > 40) quoted += "...";
  return quoted + "'";
}

}  // namespace

SampleText ParseSampleText(std::span<const std::uint8_t> bytes) {
  SampleText result;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  size_t lineNumber = 0;
  size_t position = 0;
  while (position < text.size()) {
    size_t end = text.find('\n', position);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(position, end - position);
    position = end + 1;
    ++lineNumber;
    const std::string_view content = Trim(line);
    if (content.empty()) continue;

    // The first line with values fixes the number of channels.
    const bool firstLine = result.channels.empty();
    // firstLine was fixed before the fields are read, since the first line itself adds the columns
    // it finds.
    size_t column = 0;
    size_t start = 0;
    while (true) {
      const size_t separator = content.find_first_of(",\t", start);
      // Between two separators, or after a trailing one, the field is empty and fails to parse, so
      // 1,,2 is an error.
      const std::string_view field =
          Trim(content.substr(start, separator == std::string_view::npos ? std::string_view::npos : separator - start));
      if (column >= result.channels.size()) {
        if (!firstLine) {
          result.error = "line " + std::to_string(lineNumber) + ": more values than on the lines before";
          result.channels.clear();
          return result;
        }
        // A 17th column on the first line is refused.
        if (column >= static_cast<size_t>(kMaxChannels)) {
          result.error = "line " + std::to_string(lineNumber) + ": more than 16 channels";
          result.channels.clear();
          return result;
        }
        result.channels.emplace_back();
      }
      float value = 0.0f;
      if (!ParseValue(field, value)) {
        result.error = "line " + std::to_string(lineNumber) + ": " + Quote(field) + " is not a finite number";
        result.channels.clear();
        return result;
      }
      result.channels[column].push_back(value);
      ++column;
      if (separator == std::string_view::npos) break;
      start = separator + 1;
    }
    // Reached when a line ends before filling every column; too many values were already caught
    // inside the loop.
    if (column != result.channels.size()) {
      result.error = "line " + std::to_string(lineNumber) + ": fewer values than on the lines before";
      result.channels.clear();
      return result;
    }
  }
  // Empty or blank-only input leaves no columns.
  if (result.channels.empty()) result.error = "no samples";
  return result;
}

}  // namespace kelvora::analysis
