// Redrawing a temperature graph of a full record set (32767 records, 16 channels and
// the set point: about half a million points) offscreen. Target: under 40 ms a redraw.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cstdlib>
#include <vector>

#include "../tests/ui/SyntheticChamber.h"
#include "chamber/ChamberDoc.h"
#include "ui/chart/Chart.h"
#include "ui/graphs/ChamberGraph.h"

namespace {

using namespace kelvora;

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_graph_render";
  static char* argv[] = {name, nullptr};
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication app(argc, argv);
  return app;
}

const QSize kPicture(1200, 700);

// The whole redraw: read the document, thin each series to the picture's columns, draw.
void BM_RedrawFullRecordSet(benchmark::State& state) {
  App();
  auto doc = testing::SyntheticChamber(chamber::kMaxSamples, 16);
  ui::GraphSettings settings;
  ui::CChamberGraph graph(*doc, ui::GraphEnvironment{}, settings);
  QImage image(kPicture, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    image = graph.RenderImage(kPicture);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["points"] = 17.0 * chamber::kMaxSamples;
}
BENCHMARK(BM_RedrawFullRecordSet)->Unit(benchmark::kMillisecond);

// The part before drawing: reading the document, thinning, handing the series over.
void BM_FillFromDocument(benchmark::State& state) {
  App();
  auto doc = testing::SyntheticChamber(chamber::kMaxSamples, 16);
  ui::CChamberGraph graph(*doc, ui::GraphEnvironment{}, ui::GraphSettings{});
  graph.resize(kPicture);
  for (auto _ : state) graph.Redraw();   // queues the repaint; the loop never paints
}
BENCHMARK(BM_FillFromDocument)->Unit(benchmark::kMillisecond);

// For comparison: every point handed to the plot, relying on its own sampling only.
void BM_RedrawUnthinned(benchmark::State& state) {
  App();
  auto doc = testing::SyntheticChamber(chamber::kMaxSamples, 16);
  auto chart = ui::CreateChart();
  chart->widget()->resize(kPicture);
  chart->SetAxis(ui::ChartAxis::X, {0.0, 550.0, 50.0, 4, false});
  chart->SetAxis(ui::ChartAxis::Y, {-60.0, 100.0, 20.0, 4, false});
  std::vector<double> x(chamber::kMaxSamples), y(chamber::kMaxSamples);
  for (int c = 0; c < 16; ++c) {
    const int s = chart->AddSeries(QString("CH%1").arg(c + 1), Qt::blue);
    for (int i = 0; i < chamber::kMaxSamples; ++i) {
      x[i] = doc->recordTime[i];
      y[i] = doc->recordTemp[c][i];
    }
    chart->SetSeriesData(s, x, y);
  }
  QImage image(kPicture, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    image.fill(Qt::white);
    chart->RenderTo(image, kPicture);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_RedrawUnthinned)->Unit(benchmark::kMillisecond);

}  // namespace
