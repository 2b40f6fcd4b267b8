#pragma once
// "[GRAPH:" tags of rich-text reports: which chamber graph to draw, with which traces,
// axes and size, and the picture group that embeds it. The drawing itself belongs to
// the charting engine, reached through ReportGraphPainter, so the core needs no window.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora::output {

// Graph kinds shared with the graph windows.
enum ReportGraphKind : int {
  kGraphTemperature = 700,
  kGraphHumidity = 701,
  kGraphVibration = 702,
  kGraphFatigue = 703,
  kGraphSigma = 704,
  kGraphSpectrum = 705,
  kGraphWaveform = 706,
  kGraphVelocity = 707,
  kGraphDisplacement = 708,
};

inline constexpr double kDefaultGraphWidthMm = 150.0;
inline constexpr double kDefaultGraphHeightMm = 100.0;
inline constexpr double kMaxGraphSizeMm = 1000.0;

struct ReportGraphRequest {
  int kind = kGraphTemperature;
  bool abortLimits = false;
  bool blackAndWhite = false;
  bool setPoint = false;
  bool processVariable = false;
  bool tolerance = false;
  int channel = 0;                 // 1..16: only that channel; 0: every channel
  bool logX = false;
  bool logY = false;
  std::optional<double> xMinimum, xMaximum, yMinimum, yMaximum;
  double widthMm = kDefaultGraphWidthMm;
  double heightMm = kDefaultGraphHeightMm;

  friend bool operator==(const ReportGraphRequest&, const ReportGraphRequest&) = default;
};

// Reads the text after "[GRAPH:" up to the tag's end.
ReportGraphRequest ParseGraphTag(std::string_view text);

// Draws a graph of the report's document as a Windows metafile.
class ReportGraphPainter {
 public:
  virtual ~ReportGraphPainter() = default;
  // The metafile bytes; nullopt when no graph could be made (the report shows
  // "[GRAPH:ERROR]"); an empty picture when the drawing could not be recorded
  // (nothing is written for the tag).
  virtual std::optional<std::vector<std::uint8_t>> DrawMetafile(const ReportGraphRequest& request) = 0;
};

// "{\pict\wmetafile8\picwW\pichH" CR LF, the bytes as upper-case hex, 64 bytes to a
// line, each full line ended by CR LF, the last directly by "}".
void AppendPictureGroup(const std::vector<std::uint8_t>& metafile, double widthMm, double heightMm,
                        std::string& out);

// The whole handler: false when the painter could not make the graph.
bool ExpandGraphTag(std::string_view text, ReportGraphPainter* painter, std::string& out);

}  // namespace kelvora::output
