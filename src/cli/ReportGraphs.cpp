#include "cli/ReportGraphs.h"

#ifdef KELVORA_CLI_GRAPHS
#include <QApplication>
#include <cstdlib>

#include "ui/graphs/GraphSettings.h"
#include "ui/report/QtReportGraphs.h"
#endif

namespace kelvora::cli {

#ifdef KELVORA_CLI_GRAPHS
namespace {

// The chart draws with Qt, which needs an application object; without a display it
// draws offscreen.
void EnsureQtApplication() {
  if (QCoreApplication::instance()) return;
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "kelvora-cli";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
}

}  // namespace

std::unique_ptr<output::ReportGraphPainter> MakeReportGraphs(const chamber::CChamberDoc& doc,
                                                            const app::GlobalSettings& settings) {
  ui::MetafileRecorder recorder = ui::StandardMetafileRecorder();
  if (!recorder) return nullptr;
  EnsureQtApplication();
  return std::make_unique<ui::QtReportGraphs>(doc, ui::GraphEnvironmentFrom(settings), std::move(recorder));
}
#else
std::unique_ptr<output::ReportGraphPainter> MakeReportGraphs(const chamber::CChamberDoc&, const app::GlobalSettings&) {
  return nullptr;
}
#endif

}  // namespace kelvora::cli
