#include "ui/report/QtReportGraphs.h"

#include "ui/graphs/ChamberGraph.h"
#include "ui/graphs/GraphPictures.h"

namespace kelvora::ui {

QtReportGraphs::QtReportGraphs(const chamber::CChamberDoc& doc, GraphEnvironment environment)
    : doc_(doc), environment_(std::move(environment)) {}

std::optional<std::vector<std::uint8_t>> QtReportGraphs::DrawMetafile(const output::ReportGraphRequest& request) {
  const QSize pixels = PictureSizeForMillimetres(request.options.widthMm, request.options.heightMm);
  CChamberGraph graph(doc_, environment_, GraphSettingsForTag(request.kind, request.options));
  graph.setAttribute(Qt::WA_DontShowOnScreen);
  graph.resize(pixels);
  // An empty picture: the drawing could not be recorded, and the tag is left out.
  return GraphPicture(graph, pixels, PictureFormat::Wmf);
}

}  // namespace kelvora::ui
