// The pure parts of the graphs: axis rules and the thinning of long series.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ui/chart/MinMaxDecimation.h"
#include "ui/graphs/AxisRules.h"

namespace kelvora::ui {
namespace {

TEST(AxisRules, RoundedStepsAreOneTwoOrFiveTimesAPowerOfTen) {
  struct Case { double span; int divisions; double step; };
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
  const ChartAxisSetup axis = LinearAxis(0.0, 600.0, kXDivisions);
  EXPECT_FALSE(axis.logarithmic);
  EXPECT_DOUBLE_EQ(axis.majorStep, 100.0);
  EXPECT_EQ(axis.minorTicks, 4);
  const ChartAxisSetup empty = LinearAxis(5.0, 5.0, kYDivisions);
  EXPECT_DOUBLE_EQ(empty.minimum, 5.0);
  EXPECT_DOUBLE_EQ(empty.maximum, 6.0);
}

TEST(AxisRules, LogAxisRunsOverWholeDecades) {
  struct Case { double min, max, low, high; };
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
    EXPECT_NEAR(axis.minimum, c.low, c.low * 1e-12) << c.min << ".." << c.max;
    EXPECT_NEAR(axis.maximum, c.high, c.high * 1e-12) << c.min << ".." << c.max;
    EXPECT_EQ(axis.minorTicks, 9);
  }
}

std::vector<double> Ramp(std::size_t n, double step) {
  std::vector<double> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = i * step;
  return v;
}

TEST(MinMaxDecimation, ShortSeriesAreCopiedAsTheyAre) {
  const std::vector<double> x{0, 1, 2, 3}, y{5, 6, 7, 8};
  const DecimatedSeries out = DecimateMinMax(x, y, 0.0, 3.0, 100);
  EXPECT_EQ(out.x, x);
  EXPECT_EQ(out.y, y);
}

TEST(MinMaxDecimation, EveryColumnKeepsItsExtremesInOrder) {
  const std::size_t n = 100000;
  const std::vector<double> x = Ramp(n, 0.01);
  std::vector<double> y(n);
  for (std::size_t i = 0; i < n; ++i) y[i] = std::sin(i * 0.003) + ((i % 997) == 0 ? 5.0 : 0.0);
  const int columns = 500;
  const DecimatedSeries out = DecimateMinMax(x, y, 0.0, x.back(), columns);
  ASSERT_LE(out.x.size(), static_cast<std::size_t>(4 * columns + 2));
  ASSERT_GT(out.x.size(), static_cast<std::size_t>(2 * columns));
  for (std::size_t i = 1; i < out.x.size(); ++i) ASSERT_LE(out.x[i - 1], out.x[i]);
  // Each column's extremes in the original are in the result.
  const double scale = columns / x.back();   // the same column rule as the thinning
  for (int c = 0; c < columns; ++c) {
    double lo = 1e300, hi = -1e300, outLo = 1e300, outHi = -1e300;
    for (std::size_t i = 0; i < n; ++i) {
      if (std::min<long>(columns - 1, static_cast<long>(x[i] * scale)) != c) continue;
      lo = std::min(lo, y[i]);
      hi = std::max(hi, y[i]);
    }
    for (std::size_t i = 0; i < out.x.size(); ++i) {
      if (std::min<long>(columns - 1, static_cast<long>(out.x[i] * scale)) != c) continue;
      outLo = std::min(outLo, out.y[i]);
      outHi = std::max(outHi, out.y[i]);
    }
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
  EXPECT_EQ(out.x.front(), 999.0);
  EXPECT_EQ(out.x.back(), 9000.0);
  const auto gaps = std::count_if(out.y.begin(), out.y.end(), [](double v) { return std::isnan(v); });
  EXPECT_EQ(gaps, 1);
  EXPECT_LT(out.x.size(), 300u);
}

}  // namespace
}  // namespace kelvora::ui
