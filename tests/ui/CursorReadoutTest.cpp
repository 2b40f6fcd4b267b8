// The cursor read-outs against hand-computed figures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ui/graphs/CursorReadout.h"

namespace kelvora::ui {
namespace {

ReadoutAxes Linear(std::string y = "C") {
  ReadoutAxes axes;
  axes.xUnit = "min";
  axes.yUnit = std::move(y);
  return axes;
}

struct Case {
  CursorKind kind;
  int s, e;
  const char* expected;
};

TEST(CursorReadout, EveryKindReadsItsLine) {
  const std::vector<float> x{0, 1, 2, 3, 4};
  const std::vector<float> y{10, 14, 6, 12, 8};
  const ReadoutTrace trace{"Product", x, y};
  const Case cases[] = {
      {CursorKind::Standard, 0, 3, "Product:\t12\tC\n"},
      {CursorKind::Delta, 0, 3, "Delta Product:\t2\tC\n"},
      {CursorKind::Slope, 0, 3, "Product:\t0.6667\tC/min\n"},
      {CursorKind::Minimum, 0, 3, "Min Product:\t6\tC\n"},
      {CursorKind::Maximum, 0, 3, "Max Product:\t14\tC\n"},
      {CursorKind::Mean, 0, 3, "Mean Product:\t10.5\tC\n"},
      {CursorKind::Dual, 0, 3, "Product:\t10\t12\tC\n"},
      // sqrt((100 + 196 + 36 + 144) / 4)
      {CursorKind::Rms, 0, 3, "Product:\t10.91\tC RMS\n"},
      // The same range whichever side the base cursor is on.
      {CursorKind::Minimum, 3, 0, "Min Product:\t6\tC\n"},
      {CursorKind::Maximum, 3, 0, "Max Product:\t14\tC\n"},
      {CursorKind::Mean, 3, 0, "Mean Product:\t10.5\tC\n"},
      {CursorKind::Rms, 3, 0, "Product:\t10.91\tC RMS\n"},
      // Equal X: no slope.
      {CursorKind::Slope, 2, 2, "Product:\t0\tC/min\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadoutLine(c.kind, trace, c.s, c.e, Linear(), {}), c.expected)
        << CursorKindName(c.kind) << " " << c.s << ".." << c.e;
  }
}

TEST(CursorReadout, TinyDifferencesAndSlopesReadZero) {
  const std::vector<float> x{0, 1};
  const std::vector<float> y{5.0f, 5.0f + 1e-12f};
  const ReadoutTrace trace{"T", x, y};
  EXPECT_EQ(ReadoutLine(CursorKind::Delta, trace, 0, 1, Linear(), {}), "Delta T:\t0\tC\n");
  const std::vector<float> y2{1e-12f, 2e-12f};
  EXPECT_EQ(ReadoutLine(CursorKind::Slope, ReadoutTrace{"T", x, y2}, 0, 1, Linear(), {}), "T:\t0\tC/min\n");
}

TEST(CursorReadout, SlopesOnLogarithmicAxesTakeTheUnitChoices) {
  // A PSD that doubles over one octave.
  const std::vector<float> f{100, 200};
  const std::vector<float> psd{0.01f, 0.02f};
  const ReadoutTrace trace{"Ch 1", f, psd};
  ReadoutAxes axes = Linear("G2/Hz");
  axes.logX = axes.logY = true;
  struct Slope {
    int x, y;
    double value;
    const char* units;
  };
  const Slope slopes[] = {
      {2, 2, 1.0, "oct/oct"},
      {2, 1, 6.0206, "dB/oct"},       // 20 log10 2 per octave
      {2, 4, 3.0103, "dB/oct"},       // 10 log10 2: any other choice is power dB
      {3, 3, 1.0, "dec/dec"},         // a doubling per doubling is one decade per decade
      {1, 1, 1.0, "dB/dB"},
  };
  for (const Slope& s : slopes) {
    const SlopeUnits units{s.x, s.y};
    EXPECT_NEAR(CursorSlope(trace, 0, 1, axes, units), s.value, 1e-4) << s.x << "/" << s.y;
    EXPECT_EQ(SlopeUnitText(axes, units), s.units);
  }
  // A value that a log axis cannot take gives no Y change.
  const std::vector<float> withZero{0.0f, 0.02f};
  EXPECT_EQ(CursorSlope(ReadoutTrace{"Ch 1", f, withZero}, 0, 1, axes, {2, 2}), 0.0);
  // Log Y over linear X: per minute.
  axes.logX = false;
  EXPECT_EQ(SlopeUnitText(axes, {2, 2}), "oct/min");
  EXPECT_NEAR(CursorSlope(trace, 0, 1, axes, {2, 2}), 0.01, 1e-9);   // 1 octave over 100
}

TEST(CursorReadout, RmsOfASpectralDensityIntegratesOverFrequency) {
  // Lines 10 Hz apart (the first at half a spacing), 0.5 G^2/Hz flat: 20 Hz of it.
  const std::vector<float> f{5, 10, 20, 30};
  const std::vector<float> psd{0.5f, 0.5f, 0.5f, 0.5f};
  ReadoutAxes axes = Linear("G2/Hz");
  axes.spectralDensity = true;
  // Lines 1..2 inclusive: sqrt((0.5 + 0.5) * 10).
  EXPECT_EQ(ReadoutLine(CursorKind::Rms, ReadoutTrace{"A", f, psd}, 2, 1, axes, {}), "A:\t3.162\tG2/Hz RMS\n");
}

TEST(CursorReadout, FatigueReadsAccumulatedAndCursorsSnapToTheNearestPoint) {
  const std::vector<float> t{0, 1, 2};
  const std::vector<float> af{0, 0.5f, 2.0f};
  ReadoutAxes axes = Linear("fatigue");
  axes.fatigue = true;
  EXPECT_EQ(Readout(CursorKind::Standard, {ReadoutTrace{"Accel 1", t, af}}, 0.0, 1.4, axes, {}),
            "Accel 1:\t0.5\taccumulated fatigue\n");
  EXPECT_EQ(NearestIndex(t, -5.0), 0);
  EXPECT_EQ(NearestIndex(t, 1.6), 2);
  EXPECT_EQ(NearestIndex(t, 99.0), 2);
  EXPECT_EQ(NearestIndex({}, 1.0), -1);
  // Traces of different lengths each take their own nearest point; an empty one is left out.
  const std::vector<float> t2{0, 2};
  const std::vector<float> y2{1, 3};
  EXPECT_EQ(Readout(CursorKind::Dual, {ReadoutTrace{"SP", t2, y2}, ReadoutTrace{"None", {}, {}}}, 0.2, 1.9, Linear(), {}),
            "SP:\t1\t3\tC\n");
}

}  // namespace
}  // namespace kelvora::ui
