// Report graphs for kelvora-cli, drawn by the desktop's chart on an offscreen surface.
#include <QApplication>
#include <cstdlib>

#include "cli/ReportGraphs.h"
#include "ui/graphs/GraphSettings.h"
#include "ui/report/QtReportGraphs.h"

namespace kelvora::cli {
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

[[maybe_unused]] const bool kRegistered = [] {
  ReportGraphsHook() = [](const chamber::CChamberDoc& doc, const config::GlobalSettings& settings)
      -> std::unique_ptr<output::ReportGraphPainter> {
    EnsureQtApplication();
    return std::make_unique<ui::QtReportGraphs>(doc, ui::GraphEnvironmentFrom(settings));
  };
  return true;
}();

}  // namespace
}  // namespace kelvora::cli
