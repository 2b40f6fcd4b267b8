/*
 * Parses a report's graph tag. GraphKindOfTag maps its first three letters to a graph kind number.
 * ParseGraphTagOptions walks the comma-separated options, keying each on its first letter, in any
 * case, and for some on its fourth. Sizes that end up below 10 mm fall back to their defaults
 * after the loop.
 */
#include "output/GraphTag.h"

#include <cctype>
#include <string>

#include "platform/Text.h"

namespace kelvora::output {
namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
// Reading past the end yields '\0', so short options such as "l" or "x" stay in range and match no
// letter.
char At(std::string_view s, std::size_t i) { return i < s.size() ? Lower(s[i]) : '\0'; }

// "N" as the report tags write channels: one digit, or "1" and a digit for 10 to 19.
std::optional<int> ChannelNumber(std::string_view s) {
  if (s.empty() || !std::isdigit(static_cast<unsigned char>(s[0]))) return std::nullopt;
  int n = s[0] - '0';
  // A leading 1 followed by a digit reads two digits: "12" gives 12, "1" alone gives 1, and "23"
  // gives 2, since only one digit is read then.
  if (n == 1 && s.size() > 1 && std::isdigit(static_cast<unsigned char>(s[1]))) n = 10 + (s[1] - '0');
  return n;
}

double Number(std::string_view s) { return platform::ParseDoubleLikeAtof(s); }

}  // namespace

int GraphKindOfTag(std::string_view text) {
  struct Kind {
    const char* prefix;
    int kind;
  };
  constexpr Kind kKinds[] = {{"psd", 705}, {"sig", 704}, {"tim", 706}, {"vel", 707}, {"dis", 708},
                             {"fat", 703}, {"tem", 700}, {"hum", 701}, {"vib", 702}};
  // Only the first three characters count, so "temperature" and "TEM" both give 700; shorter text
  // falls through to 700.
  if (text.size() >= 3) {
    for (const Kind& k : kKinds) {
      if (platform::EqualsNoCase(text.substr(0, 3), k.prefix)) return k.kind;
    }
  }
  return 700;
}

GraphTagOptions ParseGraphTagOptions(std::string_view text) {
  // Everything from the first ], carriage return or line feed on is ignored.
  const std::size_t end = text.find_first_of("]\r\n");
  if (end != std::string_view::npos) text = text.substr(0, end);
  GraphTagOptions o;
  std::size_t start = 0;
  // Running while start <= size visits an empty option after a trailing comma, and the default
  // case ignores it. Example: "d,w120" (size 6) gives "d", then "w120", and start becomes 7,
  // ending the loop.
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string_view option = text.substr(start, comma - start);
    start = comma + 1;
    switch (At(option, 0)) {
      case 'a': o.abort = true; break;
      case 'b': o.blackAndWhite = true; break;
      case 'c': {
        // The channel number starts at the third character: "ch5" gives 5 and "ch12" gives 12.
        // "c", "ch0" and "ch17" set the process variable instead.
        const std::optional<int> n = ChannelNumber(option.size() > 2 ? option.substr(2) : std::string_view());
        if (n && *n >= 1 && *n <= 16) {
          o.channels[static_cast<std::size_t>(*n - 1)] = true;
        } else {
          o.processVariable = true;
        }
        break;
      }
      case 'd': o.setPoint = true; break;
      case 'h': o.heightMm = Number(option.substr(1)); break;
      // "logx" sets logX; "log", "logy" or a bare "l" set logY.
      case 'l': (At(option, 3) == 'x' ? o.logX : o.logY) = true; break;
      case 'p': o.processVariable = true; break;
      case 't': o.tolerance = true; break;
      case 'w': o.widthMm = Number(option.substr(1)); break;
      case 'x':
      case 'y': {
        const bool x = At(option, 0) == 'x';
        // The value starts at the fifth character, and the fourth picks the bound: "xmin0" sets
        // xMinimum to 0 and "ymax60" sets yMaximum to 60. Any other fourth character sets nothing.
        const double value = Number(option.size() > 4 ? option.substr(4) : std::string_view());
        if (At(option, 3) == 'n') (x ? o.xMinimum : o.yMinimum) = value;
        if (At(option, 3) == 'x') (x ? o.xMaximum : o.yMaximum) = value;
        break;
      }
      default: break;
    }
  }
  // Writing !(>= 10) makes a NaN width or height fall back to the default as well.
  if (!(o.widthMm >= 10.0)) o.widthMm = 150.0;
  if (!(o.heightMm >= 10.0)) o.heightMm = 100.0;
  return o;
}

}  // namespace kelvora::output
