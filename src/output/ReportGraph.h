#pragma once
// "[GRAPH:" tags of rich-text reports: which chamber graph to draw, with which options
// (GraphTag), and the picture group that embeds it. The drawing itself belongs to the
// charting engine, reached through ReportGraphPainter, so the core needs no window.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/GraphTag.h"

namespace kelvora::output {

// A picture larger than a plotter sheet is a typing error; drawing it would exhaust memory.
inline constexpr double kMaxGraphSizeMm = 1000.0;

struct ReportGraphRequest {
  int kind = 700;             // the graph kinds 700..708 of the graph windows
  GraphTagOptions options;    // sizes within 10..kMaxGraphSizeMm
};

// Reads the text after "[GRAPH:" up to the tag's end: the kind, then options after commas.
ReportGraphRequest ParseReportGraphTag(std::string_view text);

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
