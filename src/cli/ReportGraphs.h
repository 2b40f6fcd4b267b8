#pragma once
// The graphs of reports made without a display: drawn by the desktop program's chart
// on an offscreen surface when the program is built with it; otherwise none, and graph
// tags give "[GRAPH:ERROR]".
#include <memory>

#include "app/Settings.h"
#include "output/ReportGraph.h"

namespace kelvora::chamber { class CChamberDoc; }

namespace kelvora::cli {

std::unique_ptr<output::ReportGraphPainter> MakeReportGraphs(const chamber::CChamberDoc& doc,
                                                            const app::GlobalSettings& settings);

}  // namespace kelvora::cli
