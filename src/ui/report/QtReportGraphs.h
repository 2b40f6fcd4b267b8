#pragma once
// Report pictures drawn by the chamber graph: an offscreen graph of the document with
// the tag's settings, recorded as a Windows metafile by the recorder it is given.
#include <QSize>
#include <functional>
#include <memory>

#include "output/ReportGraph.h"
#include "ui/graphs/GraphSettings.h"

namespace kelvora::chamber { class CChamberDoc; }

namespace kelvora::ui {

class CChamberGraph;

// Records the graph's drawing at `pixels` as metafile bytes; nullopt when it could not.
using MetafileRecorder = std::function<std::optional<std::vector<std::uint8_t>>(CChamberGraph& graph, QSize pixels,
                                                                                QSizeF millimetres)>;

// The graph settings a report tag asks for.
GraphSettings ReportGraphSettings(const output::ReportGraphRequest& request);

// The picture's size in display pixels (96 per inch when no screen says otherwise).
QSize ReportGraphPixels(const output::ReportGraphRequest& request);

class QtReportGraphs final : public output::ReportGraphPainter {
 public:
  // Without a recorder no picture can be made and graph tags fail.
  QtReportGraphs(const chamber::CChamberDoc& doc, GraphEnvironment environment, MetafileRecorder recorder);
  std::optional<std::vector<std::uint8_t>> DrawMetafile(const output::ReportGraphRequest& request) override;

 private:
  const chamber::CChamberDoc& doc_;
  GraphEnvironment environment_;
  MetafileRecorder recorder_;
};

// The recorder of this build: empty until the program has a metafile writer.
MetafileRecorder StandardMetafileRecorder();

}  // namespace kelvora::ui
