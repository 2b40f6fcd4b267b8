/*
 * Keeps one process-wide graph maker, empty until a build registers one, and calls it for each
 * report, giving null while empty.
 */
#include "cli/ReportGraphs.h"

namespace kelvora::cli {

ReportGraphsMaker& ReportGraphsHook() {
  static ReportGraphsMaker maker;
  return maker;
}

std::unique_ptr<output::ReportGraphPainter> MakeReportGraphs(const chamber::CChamberDoc& doc,
                                                            const config::GlobalSettings& settings) {
  return ReportGraphsHook() ? ReportGraphsHook()(doc, settings) : nullptr;
}

}  // namespace kelvora::cli
