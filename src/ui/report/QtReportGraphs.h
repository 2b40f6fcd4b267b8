#pragma once
// Report pictures drawn by the chamber graph: an invisible graph of the document with
// the tag's settings, recorded as a Windows metafile.
#include "output/ReportGraph.h"
#include "ui/graphs/GraphSettings.h"

namespace kelvora::chamber { class CChamberDoc; }

namespace kelvora::ui {

class QtReportGraphs final : public output::ReportGraphPainter {
 public:
  QtReportGraphs(const chamber::CChamberDoc& doc, GraphEnvironment environment);
  std::optional<std::vector<std::uint8_t>> DrawMetafile(const output::ReportGraphRequest& request) override;

 private:
  const chamber::CChamberDoc& doc_;
  GraphEnvironment environment_;
};

}  // namespace kelvora::ui
