/*
 * Turns the text of a "[GRAPH:" tag into a graph request, has a ReportGraphPainter draw it as a
 * metafile, and writes the metafile into the report as a hex-encoded rich-text picture group.
 * ExpandGraphTag chains these steps and serves as the handler for graph tags.
 */
#include "output/ReportGraph.h"

#include <algorithm>

#include "platform/Text.h"

namespace kelvora::output {

ReportGraphRequest ParseReportGraphTag(std::string_view text) {
  ReportGraphRequest r;
  r.kind = GraphKindOfTag(text);
  const std::size_t comma = text.find(',');
  // Options are read only when their comma comes before the tag's end, so a comma after "]" or a
  // line break is ignored.
  const std::size_t end = text.find_first_of("]\r\n");
  if (comma != std::string_view::npos && comma < end) r.options = ParseGraphTagOptions(text.substr(comma + 1));
  r.options.widthMm = std::min(r.options.widthMm, kMaxGraphSizeMm);
  r.options.heightMm = std::min(r.options.heightMm, kMaxGraphSizeMm);
  return r;
}

void AppendPictureGroup(const std::vector<std::uint8_t>& metafile, double widthMm, double heightMm,
                        std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Sizes are written in hundredths of a millimetre: 80 mm wide gives picw8000.
  out += platform::FormatC("{\\pict\\wmetafile8\\picw%d\\pich%d\r\n", static_cast<int>(widthMm * 100.0),
                           static_cast<int>(heightMm * 100.0));
  for (std::size_t i = 0; i < metafile.size(); ++i) {
    out += kHex[metafile[i] >> 4];
    out += kHex[metafile[i] & 0x0F];
    // A line break follows every 64th byte except the last byte, so a 128-byte picture has two
    // lines and no break before the "}".
    const bool lineFull = (i + 1) % 64 == 0;
    if (lineFull && i + 1 < metafile.size()) out += "\r\n";
  }
  out += '}';
}

bool ExpandGraphTag(std::string_view text, ReportGraphPainter* painter, std::string& out) {
  if (!painter) return false;
  const ReportGraphRequest request = ParseReportGraphTag(text);
  const std::optional<std::vector<std::uint8_t>> picture = painter->DrawMetafile(request);
  if (!picture) return false;
  // An empty picture still counts as success, so the tag is replaced by nothing rather than by an
  // error marker.
  if (!picture->empty()) AppendPictureGroup(*picture, request.options.widthMm, request.options.heightMm, out);
  return true;
}

}  // namespace kelvora::output
