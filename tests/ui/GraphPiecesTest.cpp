// The pure parts of the graphs: axis rules, the thinning of long series, and the
// settings record and window layout kept between starts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/MachineStore.h"
#include "support/TempFolder.h"
#include "ui/chart/MinMaxDecimation.h"
#include "ui/graphs/AxisRules.h"
#include "ui/graphs/GraphLayout.h"
#include "ui/graphs/GraphSettingsRecord.h"

namespace kelvora::ui {
namespace {

TEST(AxisRules, RoundedStepsAreOneTwoOrFiveTimesAPowerOfTen) {
  struct Case { double span; int divisions; double step; };
  // Each step is span / divisions rounded up to 1, 2 or 5 times a power of ten. For example 546.1
  // / 10 = 54.61 becomes 100, 15 / 8 = 1.875 becomes 2, and 0.3 / 8 = 0.0375 becomes 0.05. An
  // exact 2 / 10 = 0.2 stays 0.2, and a span of zero or below gives 1.
  const Case cases[] = {
      {100.0, 10, 10.0}, {546.1, 10, 100.0}, {15.0, 8, 2.0}, {0.3, 8, 0.05},
      {7.0, 10, 1.0},    {1.0, 8, 0.2},      {0.0, 8, 1.0},  {-5.0, 8, 1.0},
      {1e6, 10, 1e5},    {2.0, 10, 0.2},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(RoundedStep(c.span, c.divisions), c.step) << c.span << "/" << c.divisions;
  }
}

TEST(AxisRules, LinearAxisHasFourMinorTicksAndWidensAnEmptyRange) {
  // From 0 to 600 the rounded major step comes out at 100.
  const ChartAxisSetup axis = LinearAxis(0.0, 600.0, kXDivisions);
  EXPECT_FALSE(axis.logarithmic);
  EXPECT_DOUBLE_EQ(axis.majorStep, 100.0);
  EXPECT_EQ(axis.minorTicks, 4);
  // A range with no width is widened upward by one, so 5..5 becomes 5..6.
  const ChartAxisSetup empty = LinearAxis(5.0, 5.0, kYDivisions);
  EXPECT_DOUBLE_EQ(empty.minimum, 5.0);
  EXPECT_DOUBLE_EQ(empty.maximum, 6.0);
}

TEST(AxisRules, LogAxisRunsOverWholeDecades) {
  struct Case { double min, max, low, high; };
  // Each case gives the stored minimum and maximum and the decade bounds they must widen to.
  const Case cases[] = {
      {0.0, 0.0, 0.001, 1.0},       // stored maximum 0
      {-3.0, 50.0, 0.01, 100.0},    // minimum 0.001 x 50 = 0.05, widened down
      {2.0, 300.0, 1.0, 1000.0},
      {10.0, 1000.0, 10.0, 1000.0}, // already whole decades
      {5.0, 5.0, 1.0, 10.0},
  };
  for (const Case& c : cases) {
    const ChartAxisSetup axis = LogAxis(c.min, c.max);
    EXPECT_TRUE(axis.logarithmic);
    // The powers of ten come from floating-point arithmetic, so the bounds are compared within a
    // relative tolerance of 1e-12.
    EXPECT_NEAR(axis.minimum, c.low, c.low * 1e-12) << c.min << ".." << c.max;
    EXPECT_NEAR(axis.maximum, c.high, c.high * 1e-12) << c.min << ".." << c.max;
    // Every log axis in the table reports 9 minor ticks, whatever its range.
    EXPECT_EQ(axis.minorTicks, 9);
  }
}

// Element i is i × step, so Ramp(4, 0.5) gives 0, 0.5, 1, 1.5.
std::vector<double> Ramp(std::size_t n, double step) {
  std::vector<double> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = i * step;
  return v;
}

TEST(MinMaxDecimation, ShortSeriesAreCopiedAsTheyAre) {
  const std::vector<double> x{0, 1, 2, 3}, y{5, 6, 7, 8};
  // With far fewer points than columns, the series comes back unchanged.
  const DecimatedSeries out = DecimateMinMax(x, y, 0.0, 3.0, 100);
  EXPECT_EQ(out.x, x);
  EXPECT_EQ(out.y, y);
}

TEST(MinMaxDecimation, EveryColumnKeepsItsExtremesInOrder) {
  const std::size_t n = 100000;
  const std::vector<double> x = Ramp(n, 0.01);
  std::vector<double> y(n);
  // A slow sine with a spike of +5 at every 997th sample; sampling at a fixed stride could step
  // over the spikes.
  for (std::size_t i = 0; i < n; ++i) y[i] = std::sin(i * 0.003) + ((i % 997) == 0 ? 5.0 : 0.0);
  const int columns = 500;
  const DecimatedSeries out = DecimateMinMax(x, y, 0.0, x.back(), columns);
  // The result has at most 4 points per column plus 2, and more than 2 per column overall.
  ASSERT_LE(out.x.size(), static_cast<std::size_t>(4 * columns + 2));
  ASSERT_GT(out.x.size(), static_cast<std::size_t>(2 * columns));
  for (std::size_t i = 1; i < out.x.size(); ++i) ASSERT_LE(out.x[i - 1], out.x[i]);
  // Each column's extremes in the original are in the result.
  const double scale = columns / x.back();   // the same column rule as the thinning
  for (int c = 0; c < columns; ++c) {
    double lo = 1e300, hi = -1e300, outLo = 1e300, outHi = -1e300;
    for (std::size_t i = 0; i < n; ++i) {
      // Clamped so the last sample, where x × scale reaches 500, counts in column 499.
      if (std::min<long>(columns - 1, static_cast<long>(x[i] * scale)) != c) continue;
      lo = std::min(lo, y[i]);
      hi = std::max(hi, y[i]);
    }
    for (std::size_t i = 0; i < out.x.size(); ++i) {
      // The thinned points are put into columns by the same rule, so each column is compared one
      // to one.
      if (std::min<long>(columns - 1, static_cast<long>(out.x[i] * scale)) != c) continue;
      outLo = std::min(outLo, out.y[i]);
      outHi = std::max(outHi, out.y[i]);
    }
    // Exact equality: the original values must be kept, not averages.
    ASSERT_EQ(outLo, lo) << "column " << c;
    ASSERT_EQ(outHi, hi) << "column " << c;
  }
}

TEST(MinMaxDecimation, GapsStayAndTheLineReachesTheEdges) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::size_t n = 10000;
  const std::vector<double> x = Ramp(n, 1.0);
  std::vector<double> y(n, 1.0);
  for (std::size_t i = 4000; i < 4500; ++i) y[i] = nan;   // the set point was off here
  // Only 1000..8999 is shown: one point on either side is kept.
  const DecimatedSeries out = DecimateMinMax(x, y, 1000.0, 8999.0, 50);
  // One point just outside each end of the shown range, 999 and 9000, lets the line reach the
  // edges.
  EXPECT_EQ(out.x.front(), 999.0);
  EXPECT_EQ(out.x.back(), 9000.0);
  const auto gaps = std::count_if(out.y.begin(), out.y.end(), [](double v) { return std::isnan(v); });
  // The 500 missing values collapse into a single NaN, so the line breaks there once.
  EXPECT_EQ(gaps, 1);
  // 8000 shown points in 50 columns must come down under 300.
  EXPECT_LT(out.x.size(), 300u);
}

GraphSettings UnusualSettings() {
  GraphSettings s;
  s.kind = kVibrationGraph;
  s.dataAtBottom = true;
  s.blackAndWhite = true;
  s.setPoint = false;
  s.tolerance = true;
  s.logX = true;
  s.channels.fill(false);
  s.channels[0] = s.channels[15] = true;
  s.xMinimum = -2.5;
  s.xMaximum = 1440.0;
  s.yMinimum = 1e-3;
  s.yMaximum = 12.25;
  // The second legend is longer than its field, and the third is empty.
  s.legend = {"Run 4", std::string(120, 'x'), ""};
  return s;
}

TEST(GraphSettingsRecord, EveryFieldSurvivesTheRecordAndLongLegendsAreCut) {
  const GraphSettings s = UnusualSettings();
  const auto record = EncodeGraphSettings(s);
  EXPECT_EQ(record.size(), 356u);
  const auto back = DecodeGraphSettings(record);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->kind, s.kind);
  EXPECT_EQ(back->dataAtBottom, s.dataAtBottom);
  EXPECT_EQ(back->blackAndWhite, s.blackAndWhite);
  EXPECT_EQ(back->setPoint, s.setPoint);
  EXPECT_EQ(back->processVariable, s.processVariable);
  EXPECT_EQ(back->abort, s.abort);
  EXPECT_EQ(back->tolerance, s.tolerance);
  EXPECT_EQ(back->logX, s.logX);
  EXPECT_EQ(back->logY, s.logY);
  EXPECT_EQ(back->channels, s.channels);
  EXPECT_EQ(back->xMinimum, s.xMinimum);
  EXPECT_EQ(back->xMaximum, s.xMaximum);
  EXPECT_EQ(back->yMinimum, s.yMinimum);
  EXPECT_EQ(back->yMaximum, s.yMaximum);
  EXPECT_EQ(back->legend[0], "Run 4");
  // Each legend field holds 80 bytes including its terminator, so 120 characters come back as the
  // first 79.
  EXPECT_EQ(back->legend[1], std::string(79, 'x'));   // the field keeps its terminator
  EXPECT_EQ(back->legend[2], "");
}

TEST(GraphSettingsRecord, ShortRecordsKeepDefaultsAndBadOnesAreRefused) {
  const auto full = EncodeGraphSettings(UnusualSettings());
  // Only the kind and flags: the channels and axes keep their defaults.
  const auto shortOne = DecodeGraphSettings(std::span(full).first(8));
  ASSERT_TRUE(shortOne.has_value());
  // logX survives 8 bytes, so the flags lie within them.
  EXPECT_TRUE(shortOne->logX);
  EXPECT_EQ(shortOne->channels, GraphSettings{}.channels);
  // UnusualSettings stored 1440, so the axis fields lie past byte 8.
  EXPECT_EQ(shortOne->xMaximum, 0.0);

  // Three bytes are too few even for the kind and flags.
  EXPECT_FALSE(DecodeGraphSettings(std::span(full).first(3)).has_value());
  EXPECT_FALSE(DecodeGraphSettings(std::vector<std::uint8_t>(356, 0)).has_value()) << "kind 0: never written";
  auto otherKind = full;
  otherKind[0] = 0xC4;   // 0x2C4 = 708, the last kind a window shows
  otherKind[1] = 0x02;
  EXPECT_EQ(DecodeGraphSettings(otherKind)->kind, 708);
  otherKind[0] = 0xC5;   // 709: no such kind
  EXPECT_FALSE(DecodeGraphSettings(otherKind).has_value());
  auto notANumber = full;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A NaN written over the double at offset 20 refuses the whole record, not just that field.
  std::memcpy(&notANumber[20], &nan, sizeof nan);
  EXPECT_FALSE(DecodeGraphSettings(notANumber).has_value());
  // A legend without its terminator stops at the field's end.
  auto unterminated = full;
  // Fills the first legend's 80 bytes from offset 44, leaving no terminator.
  std::memset(&unterminated[44], 'A', 80);
  EXPECT_EQ(DecodeGraphSettings(unterminated)->legend[0], std::string(79, 'A'));
}

// A 400 by 300 placement at (left, top), shown normally unless a state is given.
config::WindowPlacement At(int left, int top, std::uint32_t state = config::kShowNormal) {
  config::WindowPlacement p;
  p.showState = state;
  p.normal = {left, top, left + 400, top + 300};
  return p;
}

TEST(GraphLayoutStore, ALayoutReplacesTheOneBeforeAndSkipsWhatCannotBeRead) {
  test::TempFolder temp;
  platform::MachineStore store(temp / "machine.reg");
  // 700 keys one test kind's layout, which is stored under "Graphs\700".
  EXPECT_FALSE(LoadTestGraphLayout(store, 700).has_value()) << "never saved";

  TestGraphLayout three;
  for (int kind : {kTemperatureGraph, kHumidityGraph, kVibrationGraph}) {
    GraphSettings s;
    s.kind = kind;
    // Each window's left is its kind minus 700, so a read-back placement shows which window it
    // came from. Only the vibration window is maximised.
    three.graphs.push_back({s, At(kind - 700, 10, kind == kVibrationGraph ? config::kShowMaximized : config::kShowNormal)});
  }
  three.bigDisplay = At(900, 50);
  ASSERT_TRUE(SaveTestGraphLayout(store, 700, three));
  auto read = LoadTestGraphLayout(store, 700);
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->graphs.size(), 3u);
  EXPECT_EQ(read->graphs[2].settings.kind, kVibrationGraph);
  EXPECT_EQ(read->graphs[2].placement.showState, config::kShowMaximized);
  EXPECT_EQ(read->graphs[1].placement.normal.left, 1);
  ASSERT_TRUE(read->bigDisplay.has_value());
  EXPECT_EQ(read->bigDisplay->normal.left, 900);
  EXPECT_FALSE(LoadTestGraphLayout(store, 800).has_value()) << "another test kind keeps its own";

  // One window now, and no big display: the old windows are gone from the store, the
  // big display's last place is kept.
  TestGraphLayout one;
  one.graphs.push_back(three.graphs[1]);
  ASSERT_TRUE(SaveTestGraphLayout(store, 700, one));
  // Saving fewer windows deletes the stored entries of the extra ones, named "Graph N" with N
  // counting from 1.
  EXPECT_FALSE(store.GetBinary("Graphs\\700", "Graph 2").has_value());
  read = LoadTestGraphLayout(store, 700);
  ASSERT_EQ(read->graphs.size(), 1u);
  EXPECT_EQ(read->graphs[0].settings.kind, kHumidityGraph);
  // `one` has no big display, yet the earlier big display is still read back.
  EXPECT_TRUE(read->bigDisplay.has_value());

  // A damaged window record or placement leaves that window out, not the others.
  ASSERT_TRUE(SaveTestGraphLayout(store, 700, three));
  // Two bytes are too short to decode, so window 1 is dropped.
  ASSERT_TRUE(store.SetBinary("Graphs\\700", "Graph 1", std::vector<std::uint8_t>(2, 0)));
  // 44 zero bytes do not read as a placement, so window 3 is dropped as well. Window 2, humidity,
  // stays.
  ASSERT_TRUE(store.SetBinary("Graphs\\700", "Graph 3 Placement", std::vector<std::uint8_t>(44, 0)));
  read = LoadTestGraphLayout(store, 700);
  ASSERT_EQ(read->graphs.size(), 1u);
  EXPECT_EQ(read->graphs[0].settings.kind, kHumidityGraph);
  // A count beyond reason is held to the most windows ever saved.
  ASSERT_TRUE(store.SetNumber("Graphs\\700", "Graph Count", 0xFFFFFFFFu));
  // Of the three windows ever saved, only one can still be read, so the huge count yields that one
  // window.
  EXPECT_EQ(LoadTestGraphLayout(store, 700)->graphs.size(), 1u);
}

}  // namespace
}  // namespace kelvora::ui
