#pragma once
// The graphs of reports made without a display. The desktop's chart draws them when the
// program is built with it (cli/qt/ registers the maker); otherwise there is none and
// graph tags give "[GRAPH:ERROR]".
#include <functional>
#include <memory>

#include "config/Settings.h"
#include "output/ReportGraph.h"

namespace kelvora::chamber { class CChamberDoc; }

namespace kelvora::cli {

using ReportGraphsMaker = std::function<std::unique_ptr<output::ReportGraphPainter>(
    const chamber::CChamberDoc& doc, const config::GlobalSettings& settings)>;

ReportGraphsMaker& ReportGraphsHook();

// Null when this build draws no graphs.
std::unique_ptr<output::ReportGraphPainter> MakeReportGraphs(const chamber::CChamberDoc& doc,
                                                            const config::GlobalSettings& settings);

}  // namespace kelvora::cli
