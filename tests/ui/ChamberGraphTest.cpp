// Graph windows of a chamber document, drawn offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <cstdlib>
#include <functional>
#include <span>

#include "GraphChecks.h"
#include "QtTestApp.h"
#include "SyntheticChamber.h"
#include "UiWait.h"
#include "chamber/ChamberDoc.h"
#include <qcustomplot.h>
#include "platform/Prompt.h"
#include "ui/chart/ChartErrors.h"
#include "ui/graphs/ChamberGraph.h"
#include "ui/graphs/GraphPalette.h"
#include "ui/graphs/GraphUpdates.h"

namespace kelvora::ui {
namespace {

using kelvora::testing::SeriesNames;

class ChamberGraphTest : public ::testing::Test {
 protected:
  ChamberGraphTest() { kelvora::testing::TestApplication(); }

  GraphSettings Kind(int kind) {
    GraphSettings s;
    s.kind = kind;
    return s;
  }

  std::unique_ptr<chamber::CChamberDoc> doc = kelvora::testing::SyntheticChamber(3600, 3);
  GraphEnvironment env;
};

// Relabelling channel 0 replaces its default name, so the legend expects "Product" followed by the
// untouched defaults "Temperature 2" and "Temperature 3".
TEST_F(ChamberGraphTest, TemperatureGraphShowsSetPointAndChannelsInUse) {
  chamber::SetFixedText(doc->tempLabels[0], "Product");
  CChamberGraph graph(*doc, env, Kind(kTemperatureGraph));
  const Chart& chart = graph.chart();
  EXPECT_EQ(chart.Title(), "Temperature vs. Time");
  EXPECT_EQ(chart.AxisTitle(ChartAxis::X), "Time (minutes)");
  EXPECT_EQ(chart.AxisTitle(ChartAxis::Y), QString::fromUtf8("Temperature (\u00B0C)"));
  EXPECT_EQ(SeriesNames(chart),
            (QStringList{"Temperature Setpoint", "Product", "Temperature 2", "Temperature 3"}));
  // Series 0 is the set point. Channel series are shifted by one, so series 2 (the second channel)
  // takes variableLines[1].
  EXPECT_EQ(chart.SeriesColor(0), PaletteColor(env.colors.demandLine));
  EXPECT_EQ(chart.SeriesColor(2), PaletteColor(env.colors.variableLines[1]));
  // X covers the test's 60 minutes with a rounded tenth; Y encloses -20..~99.
  const ChartAxisSetup x = chart.Axis(ChartAxis::X);
  EXPECT_DOUBLE_EQ(x.minimum, 0.0);
  EXPECT_DOUBLE_EQ(x.maximum, 60.0);
  EXPECT_DOUBLE_EQ(x.majorStep, 10.0);
  const ChartAxisSetup y = chart.Axis(ChartAxis::Y);
  // The Y range is checked only as an enclosing bound, not as exact values, while its major step
  // must come out at exactly 20.
  EXPECT_LE(y.minimum, -20.0);
  EXPECT_GE(y.maximum, 82.0);
  EXPECT_DOUBLE_EQ(y.majorStep, 20.0);
}

// A fresh graph has no legend notes. SetSettings must rebuild them from the new legend text,
// dropping the empty middle entry and turning the Windows-1252 byte 0xFC into ü.
TEST_F(ChamberGraphTest, LegendLinesShowUnderTheLegendAndEmptyOnesAreLeftOut) {
  GraphSettings s = Kind(kTemperatureGraph);
  CChamberGraph graph(*doc, env, s);
  EXPECT_TRUE(graph.chart().LegendNotes().isEmpty());
  s.legend = {"Run 4", "", "Pr\xFC" "fling 7"};   // the settings hold Windows-1252 text
  graph.SetSettings(s);
  EXPECT_EQ(graph.chart().LegendNotes(), (QStringList{"Run 4", QString::fromUtf8("Pr\u00FCfling 7")}));
}

TEST_F(ChamberGraphTest, ANarrowWindowPutsTheLegendUnderThePlotAndKeepsItWhole) {
  struct LegendCase {
    int channels;
    QSize size;
    bool below;
    double legendHeight;   // its largest share of the height under the plot
  };
  // Each row gives channels, window size, whether the legend is expected below the plot, and for
  // legends below, the largest share of the window height the legend may take. For example, 16
  // channels at 440x330 allow at most 0.4 × 330 = 132 pixels.
  const LegendCase cases[] = {
      {3, {1000, 600}, false, 0},   // a graph window of its own: beside
      {16, {1000, 600}, false, 0},
      {3, {440, 330}, true, 0.2},   // four tiled on a laptop's screen
      {16, {440, 330}, true, 0.4},
      {3, {330, 280}, true, 0.25},  // the same at 1.5 times the size
      {16, {330, 280}, true, 0.55}, // seventeen names in two columns: the most it takes
      {16, {1000, 260}, true, 0.3}, // too many names for the height beside
  };
  for (const LegendCase& c : cases) {
    auto chamber = kelvora::testing::SyntheticChamber(600, c.channels);
    CChamberGraph graph(*chamber, env, Kind(kTemperatureGraph));
    graph.resize(c.size);
    graph.show();
    QWidget* plot = graph.chart().widget();
    // Waits until the plot widget has reached the requested size and a legend area exists. On
    // failure it prints the sizes seen.
    ASSERT_TRUE(kelvora::testing::RunEventsUntil([&] { return plot->size() == c.size && !graph.chart().LegendArea().isEmpty(); }))
        << plot->width() << "x" << plot->height() << " legend " << graph.chart().LegendArea().width();
    kelvora::testing::RunEventsFor(50);   // the queued replot lays the legend out
    const QRect legend = graph.chart().LegendArea();
    const QRect whole(QPoint(0, 0), plot->size());
    const std::string what = std::to_string(c.channels) + " channels at " + std::to_string(c.size.width());
    EXPECT_TRUE(whole.contains(legend)) << what;
    const int plotWidth = graph.chart().PlotWidthPixels();
    // A legend below must reach within 20 pixels of the bottom and leave the plot at least three
    // quarters of the width (440 → 330). A legend beside must start right of the plot and take at
    // most three tenths of the width (1000 → 300).
    if (c.below) {
      EXPECT_GT(legend.bottom(), c.size.height() - 20) << what;
      EXPECT_GE(plotWidth, c.size.width() * 3 / 4) << what;
      EXPECT_LE(legend.height(), c.size.height() * c.legendHeight) << what;
    } else {
      EXPECT_GT(legend.left(), plotWidth) << what;
      EXPECT_LE(legend.width(), c.size.width() * 3 / 10) << what;
    }
  }
}

// A small chart (four tiled at 1.5 times the size) draws its text smaller so its title
// and axis titles stay whole; a chart of a comfortable size keeps the fonts as set.
TEST_F(ChamberGraphTest, ASmallChartShrinksItsTextToKeepTitlesWhole) {
  struct FitCase {
    QSize size;
    bool fullSize;
  };
  // Only the 240x200 case is expected to leave the 14-point title size. Its title must fit in 230
  // pixels.
  for (const FitCase& c : {FitCase{{1000, 600}, true}, FitCase{{440, 330}, true}, FitCase{{240, 200}, false}}) {
    auto chamber = kelvora::testing::SyntheticChamber(600, 3);
    CChamberGraph graph(*chamber, env, Kind(kVibrationGraph));
    graph.resize(c.size);
    graph.show();
    auto* plot = qobject_cast<QCustomPlot*>(graph.chart().widget());
    ASSERT_NE(plot, nullptr);
    ASSERT_TRUE(kelvora::testing::RunEventsUntil([&] { return plot->size() == c.size; }));
    kelvora::testing::RunEventsFor(50);
    // Element (0, 0) of the plot layout is expected to be the title text element; the cast fails
    // if the layout puts something else there.
    auto* title = qobject_cast<QCPTextElement*>(plot->plotLayout()->element(0, 0));
    ASSERT_NE(title, nullptr);
    const std::string what = std::to_string(c.size.width()) + "x" + std::to_string(c.size.height());
    const int titleWidth = QFontMetrics(title->font()).horizontalAdvance(title->text());
    EXPECT_LE(titleWidth, c.size.width() - 10) << what;
    const int yTitle = QFontMetrics(plot->yAxis->labelFont()).horizontalAdvance(plot->yAxis->label());
    // The Y axis title runs along the axis rectangle's height, so its text width is compared with
    // that height, allowing 20 pixels of slack.
    EXPECT_LE(yTitle, plot->axisRect()->height() + 20) << what;
    EXPECT_EQ(title->font().pointSizeF() == 14.0, c.fullSize) << what;   // the graphs' title size
  }
}

// Unit name 2 supplies the humidity axis title. Four series means the set point plus the fixture's
// three channels.
TEST_F(ChamberGraphTest, HumidityAndVibrationTitlesFollowUnitsAndEdition) {
  env.units.names[2] = "% RH";
  CChamberGraph humidity(*doc, env, Kind(kHumidityGraph));
  EXPECT_EQ(humidity.chart().Title(), "Humidity vs. Time");
  EXPECT_EQ(humidity.chart().AxisTitle(ChartAxis::Y), "Humidity (% RH)");
  EXPECT_EQ(SeriesNames(humidity.chart()).front(), "Humidity Setpoint");
  EXPECT_EQ(humidity.chart().SeriesCount(), 4);

  GraphSettings vib = Kind(kVibrationGraph);
  // Clearing channels[1] drops "Vibration 2". The vibration graph also carries a "Process Var"
  // series after its set point.
  vib.channels[1] = false;   // deselected: not drawn though in use
  CChamberGraph vibration(*doc, env, vib);
  EXPECT_EQ(vibration.chart().AxisTitle(ChartAxis::Y), "Vibration (G RMS)");
  EXPECT_EQ(SeriesNames(vibration.chart()),
            (QStringList{"Vibration Setpoint", "Process Var", "Vibration 1", "Vibration 3"}));

  // Changing vendor and link unit through SetEnvironment must retitle an existing graph without
  // building a new one.
  env.vendor = 3;
  env.vibrationLinkUnit = "g's";
  vibration.SetEnvironment(env);
  EXPECT_EQ(vibration.chart().AxisTitle(ChartAxis::Y), "Vibration (g's)");
}

TEST_F(ChamberGraphTest, OffSetPointsBreakTheLineAndLongSeriesAreThinned) {
  // The largest document with 16 channels gives 17 series: one set point and sixteen channels.
  auto big = kelvora::testing::SyntheticChamber(chamber::kMaxSamples, 16);
  CChamberGraph graph(*big, env, Kind(kTemperatureGraph));
  graph.resize(900, 500);
  graph.Redraw();
  ASSERT_EQ(graph.chart().SeriesCount(), 17);
  // Each channel series must be thinned below four points per pixel of the 900-pixel width (3600),
  // yet keep more than 100 points.
  for (int s = 1; s < 17; ++s) {
    EXPECT_LT(graph.chart().SeriesPointCount(s), 4 * 900) << s;
    EXPECT_GT(graph.chart().SeriesPointCount(s), 100) << s;
  }
}

// With logY set and the stored maximum left at its default, the axis is expected to span exactly
// three decades, 0.001 to 1.
TEST_F(ChamberGraphTest, LogAxisWithStoredMaximumZeroRunsFromAThousandthToOne) {
  GraphSettings s = Kind(kVibrationGraph);
  s.logY = true;
  CChamberGraph graph(*doc, env, s);
  const ChartAxisSetup y = graph.chart().Axis(ChartAxis::Y);
  EXPECT_TRUE(y.logarithmic);
  EXPECT_NEAR(y.minimum, 0.001, 1e-15);
  EXPECT_NEAR(y.maximum, 1.0, 1e-12);
}

TEST_F(ChamberGraphTest, ManySamplesInAPeriodCostOneRedraw) {
  CChamberGraph first(*doc, env, Kind(kTemperatureGraph));
  CChamberGraph second(*doc, env, Kind(kHumidityGraph));
  // The 200 DataChanged calls land within one period and must coalesce into a single redraw of
  // each registered graph. The later wait without new data must add none.
  GraphUpdates updates(30);
  updates.Add(&first);
  updates.Add(&second);
  for (int i = 0; i < 200; ++i) updates.DataChanged();
  ASSERT_TRUE(kelvora::testing::RunEventsUntil([&] { return first.redrawCount() == 1; }));
  EXPECT_EQ(second.redrawCount(), 1);
  kelvora::testing::RunEventsFor(100);   // several periods without new data
  EXPECT_EQ(first.redrawCount(), 1);
}

// While paused, neither DataChanged nor PacedRefresh redraws, and the pending flag holds the
// outstanding change. Unpausing yields exactly one catch-up redraw and clears the flag.
TEST_F(ChamberGraphTest, PauseHoldsRedrawsAndResumeCatchesUp) {
  CChamberGraph graph(*doc, env, Kind(kTemperatureGraph));
  GraphUpdates updates(20);
  updates.Add(&graph);
  updates.SetPaused(true);
  for (int i = 0; i < 5; ++i) updates.DataChanged();
  updates.PacedRefresh();
  kelvora::testing::RunEventsFor(120);   // six periods
  EXPECT_EQ(graph.redrawCount(), 0);
  EXPECT_TRUE(updates.pending());
  updates.SetPaused(false);
  ASSERT_TRUE(kelvora::testing::RunEventsUntil([&] { return graph.redrawCount() == 1; }));
  EXPECT_FALSE(updates.pending());
  // PacedRefresh while unpaused redraws synchronously, so the count is 2 without running events.
  updates.PacedRefresh();   // not paused: at once
  EXPECT_EQ(graph.redrawCount(), 2);
}

// Leaving the block destroys the graph. Its registration must go with it, so graphCount falls to 0
// and the later redraw reaches no window.
TEST_F(ChamberGraphTest, AClosedWindowLeavesTheUpdates) {
  GraphUpdates updates(20);
  {
    CChamberGraph graph(*doc, env, Kind(kTemperatureGraph));
    updates.Add(&graph);
    EXPECT_EQ(updates.graphCount(), 1);
  }
  EXPECT_EQ(updates.graphCount(), 0);
  updates.DataChanged();
  updates.RedrawNow();   // must not touch the deleted window
}

TEST_F(ChamberGraphTest, RendersEachKindToAnImage) {
  auto big = kelvora::testing::SyntheticChamber(chamber::kMaxSamples, 16);
  big->tempHighLimit = 90.0f;
  big->humidityHighLimit = 85.0f;
  for (int kind : {kTemperatureGraph, kHumidityGraph, kVibrationGraph}) {
    GraphSettings s = Kind(kind);
    // Abort drawing is turned on with both high limits set, so each kind renders at full sample
    // count and 16 channels.
    s.abort = true;
    CChamberGraph graph(*big, env, s);
    const QImage image = graph.RenderImage(QSize(1000, 600));
    ASSERT_EQ(image.size(), QSize(1000, 600));
    // Traces were drawn: coloured pixels inside the plot.
    const int coloured = kelvora::testing::ColouredPixels(image);
    EXPECT_GT(coloured, 200) << kind;
    // KELVORA_GRAPH_PNG_DIR=/some/folder keeps the pictures for a look.
    if (const char* dir = std::getenv("KELVORA_GRAPH_PNG_DIR")) {
      image.save(QString("%1/graph%2.png").arg(dir).arg(kind));
    }
  }
}

// The engine's failures reach the operator after the drawing, each ordinary one once.
TEST_F(ChamberGraphTest, ChartErrorsAreShownOnceWithTheirCaption) {
  platform::RecordingPrompt prompt;
  ChartErrorReport report(&prompt);
  env.chartErrors = &report;
  CChamberGraph graph(*doc, env, Kind(kTemperatureGraph));
  Chart& chart = graph.chart();
  // X runs 0, 2, 1, so it decreases once. That triggers the ordering error in the third case while
  // both arrays still hold three values each.
  const double x[] = {0.0, 2.0, 1.0};
  const double y[] = {1.0, 2.0, 3.0};
  struct Case {
    std::function<void()> fail;
    const char* text;
  };
  const Case cases[] = {
      {[&] { chart.SetSeriesData(99, x, y); }, "Data was given for a data set the graph does not have"},
      {[&] { chart.SetSeriesData(0, std::span(x, 3), std::span(y, 2)); }, "A data set's X and Y values differ in number"},
      {[&] { chart.SetSeriesData(0, x, y); }, "A data set's X values decrease or are not numbers"},
      {[&] {
         QImage none;
         EXPECT_FALSE(graph.RenderTo(none, QSize(100, 100)));
       },
       "The graph could not be drawn into the picture or printer"},
  };
  // For each case the prompt must be empty right after the failure, because the report is queued.
  // It must hold exactly one message with the "Charting Error" caption after events run, and
  // nothing new after the same failure is repeated.
  for (const Case& c : cases) {
    prompt.messages.clear();
    c.fail();
    EXPECT_TRUE(prompt.messages.empty()) << "not from inside the drawing: " << c.text;
    QCoreApplication::processEvents();
    ASSERT_EQ(prompt.messages.size(), 1u) << c.text;
    EXPECT_EQ(prompt.messages[0].text, c.text);
    EXPECT_EQ(prompt.messages[0].caption, "Charting Error");
    c.fail();
    QCoreApplication::processEvents();
    EXPECT_EQ(prompt.messages.size(), 1u) << "shown once: " << c.text;
  }
  // Unordered points are still drawn, in order.
  chart.SetSeriesData(0, x, y);
  EXPECT_EQ(chart.SeriesPointCount(0), 3);
  EXPECT_FALSE(graph.updatesDisabled());
  const int redraws = graph.redrawCount();
  graph.Redraw();
  EXPECT_EQ(graph.redrawCount(), redraws + 1) << "ordinary errors leave the updates on";
}

TEST_F(ChamberGraphTest, ASeriousChartErrorStopsTheGraphsUpdates) {
  platform::RecordingPrompt prompt;
  ChartErrorReport report(&prompt);
  env.chartErrors = &report;
  CChamberGraph graph(*doc, env, Kind(kTemperatureGraph));
  const int redraws = graph.redrawCount();
  // A memory error is serious: it disables updates at once, so Redraw leaves the count unchanged.
  // The queued message puts the disabling line before the error's own text.
  graph.ChartFailed(kChartErrorMemory);
  EXPECT_TRUE(graph.updatesDisabled());
  graph.Redraw();
  EXPECT_EQ(graph.redrawCount(), redraws);
  QCoreApplication::processEvents();
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].text,
            "Chart updates disabled due to a serious charting error\nNot enough memory for the graph's data");
  EXPECT_EQ(prompt.messages[0].caption, "Serious Charting Error");
  // Without a report (the CLI's pictures) errors are only logged.
  env.chartErrors = nullptr;
  CChamberGraph quiet(*doc, env, Kind(kTemperatureGraph));
  quiet.ChartFailed(kChartErrorPicture);
  QCoreApplication::processEvents();
  EXPECT_EQ(prompt.messages.size(), 1u);
}

}  // namespace
}  // namespace kelvora::ui
