#include "ui/report/QtReportGraphs.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

#include "ui/graphs/ChamberGraph.h"

namespace kelvora::ui {

GraphSettings ReportGraphSettings(const output::ReportGraphRequest& request) {
  GraphSettings s;
  s.kind = request.kind;
  s.blackAndWhite = request.blackAndWhite;
  s.setPoint = request.setPoint;
  s.processVariable = request.processVariable;
  s.abort = request.abortLimits;
  s.tolerance = request.tolerance;
  if (request.channel >= 1 && request.channel <= 16) {
    s.channels.fill(false);
    s.channels[static_cast<std::size_t>(request.channel - 1)] = true;
  }
  s.logX = request.logX;
  s.logY = request.logY;
  s.xMinimum = request.xMinimum.value_or(0.0);
  s.xMaximum = request.xMaximum.value_or(0.0);
  s.yMinimum = request.yMinimum.value_or(0.0);
  s.yMaximum = request.yMaximum.value_or(0.0);
  return s;
}

QSize ReportGraphPixels(const output::ReportGraphRequest& request) {
  double perMm = 96.0 / 25.4;
  if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->logicalDotsPerInch() > 0) {
    perMm = screen->logicalDotsPerInch() / 25.4;
  }
  return QSize(static_cast<int>(std::lround(request.widthMm * perMm)),
               static_cast<int>(std::lround(request.heightMm * perMm)));
}

QtReportGraphs::QtReportGraphs(const chamber::CChamberDoc& doc, GraphEnvironment environment,
                               MetafileRecorder recorder)
    : doc_(doc), environment_(std::move(environment)), recorder_(std::move(recorder)) {}

std::optional<std::vector<std::uint8_t>> QtReportGraphs::DrawMetafile(const output::ReportGraphRequest& request) {
  if (!recorder_) return std::nullopt;
  const QSize pixels = ReportGraphPixels(request);
  // An invisible window of the picture's size, as the graph windows are drawn.
  CChamberGraph graph(doc_, environment_, ReportGraphSettings(request));
  graph.setAttribute(Qt::WA_DontShowOnScreen);
  graph.resize(pixels);
  graph.Redraw();
  return recorder_(graph, pixels, QSizeF(request.widthMm, request.heightMm));
}

MetafileRecorder StandardMetafileRecorder() { return {}; }

}  // namespace kelvora::ui
