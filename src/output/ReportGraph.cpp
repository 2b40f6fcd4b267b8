#include "output/ReportGraph.h"

#include <cctype>
#include <algorithm>
#include <cmath>

#include "platform/Text.h"

namespace kelvora::output {
namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

char At(std::string_view text, std::size_t pos) { return pos < text.size() ? Lower(text[pos]) : '\0'; }

int KindOf(std::string_view text) {
  struct Name {
    const char* prefix;
    int kind;
  };
  static constexpr Name kNames[] = {
      {"psd", kGraphSpectrum}, {"sig", kGraphSigma},   {"tim", kGraphWaveform},
      {"vel", kGraphVelocity}, {"dis", kGraphDisplacement}, {"fat", kGraphFatigue},
      {"tem", kGraphTemperature}, {"hum", kGraphHumidity}, {"vib", kGraphVibration},
  };
  for (const Name& n : kNames) {
    if (At(text, 0) == n.prefix[0] && At(text, 1) == n.prefix[1] && At(text, 2) == n.prefix[2]) return n.kind;
  }
  return kGraphTemperature;
}

// A channel number at `pos`: one digit, or "1" and a digit for 10..19.
int ChannelAt(std::string_view text, std::size_t pos) {
  const char first = At(text, pos);
  if (first < '0' || first > '9') return 0;
  const char second = At(text, pos + 1);
  if (first == '1' && second >= '0' && second <= '9') return 10 + (second - '0');
  return first - '0';
}

void ApplyOption(std::string_view option, ReportGraphRequest& r) {
  const auto number = [&](std::size_t from) {
    return from < option.size() ? platform::ParseDoubleLikeAtof(option.substr(from)) : 0.0;
  };
  switch (At(option, 0)) {
    case 'a': r.abortLimits = true; break;
    case 'b': r.blackAndWhite = true; break;
    case 'c':
      if (const int n = ChannelAt(option, 2); n >= 1 && n <= 16) {
        r.channel = n;
      } else {
        r.processVariable = true;   // no channel to single out: the process variable then
      }
      break;
    case 'd': r.setPoint = true; break;
    case 'h': r.heightMm = number(1); break;
    case 'l': (At(option, 3) == 'x' ? r.logX : r.logY) = true; break;
    case 'p': r.processVariable = true; break;
    case 't': r.tolerance = true; break;
    case 'w': r.widthMm = number(1); break;
    case 'x':
    case 'y': {
      const bool x = At(option, 0) == 'x';
      if (At(option, 3) == 'n') (x ? r.xMinimum : r.yMinimum) = number(4);
      if (At(option, 3) == 'x') (x ? r.xMaximum : r.yMaximum) = number(4);
      break;
    }
    default: break;
  }
}

}  // namespace

ReportGraphRequest ParseGraphTag(std::string_view text) {
  ReportGraphRequest r;
  const std::size_t end = text.find_first_of("]\r\n");
  if (end != std::string_view::npos) text = text.substr(0, end);
  r.kind = KindOf(text);
  for (std::size_t comma = text.find(','); comma != std::string_view::npos;) {
    const std::size_t next = text.find(',', comma + 1);
    ApplyOption(text.substr(comma + 1, next == std::string_view::npos ? std::string_view::npos : next - comma - 1), r);
    comma = next;
  }
  // A size below 10 mm (or none, or no number) takes the default picture size.
  if (!(r.widthMm >= 10.0) || !std::isfinite(r.widthMm)) r.widthMm = kDefaultGraphWidthMm;
  if (!(r.heightMm >= 10.0) || !std::isfinite(r.heightMm)) r.heightMm = kDefaultGraphHeightMm;
  // A picture larger than a plotter sheet is a typing error; drawing it would exhaust memory.
  r.widthMm = std::min(r.widthMm, kMaxGraphSizeMm);
  r.heightMm = std::min(r.heightMm, kMaxGraphSizeMm);
  return r;
}

void AppendPictureGroup(const std::vector<std::uint8_t>& metafile, double widthMm, double heightMm,
                        std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += platform::FormatC("{\\pict\\wmetafile8\\picw%d\\pich%d\r\n", static_cast<int>(widthMm * 100.0),
                           static_cast<int>(heightMm * 100.0));
  for (std::size_t i = 0; i < metafile.size(); ++i) {
    out += kHex[metafile[i] >> 4];
    out += kHex[metafile[i] & 0x0F];
    const bool lineFull = (i + 1) % 64 == 0;
    if (lineFull && i + 1 < metafile.size()) out += "\r\n";
  }
  out += '}';
}

bool ExpandGraphTag(std::string_view text, ReportGraphPainter* painter, std::string& out) {
  if (!painter) return false;
  const ReportGraphRequest request = ParseGraphTag(text);
  const std::optional<std::vector<std::uint8_t>> picture = painter->DrawMetafile(request);
  if (!picture) return false;
  if (!picture->empty()) AppendPictureGroup(*picture, request.widthMm, request.heightMm, out);
  return true;
}

}  // namespace kelvora::output
