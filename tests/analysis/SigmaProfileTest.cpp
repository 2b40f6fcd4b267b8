#include "analysis/SigmaProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "AnalysisTestSupport.h"
#include "analysis/AnalysisState.h"

namespace kelvora::analysis {
namespace {

// A square wave of amplitude a and a half-period of `half` samples, starting high.
std::vector<float> Square(size_t length, size_t half, float a) {
  std::vector<float> x(length);
  for (size_t i = 0; i < length; ++i) x[i] = (i / half) % 2 == 0 ? a : -a;
  return x;
}

std::vector<int> NonZeroBins(std::span<const float> histogram, float above = 0.0f) {
  std::vector<int> bins;
  for (size_t i = 0; i < histogram.size(); ++i) {
    if (histogram[i] > above) bins.push_back(static_cast<int>(i));
  }
  return bins;
}

TEST(CountHalfCyclePeaks, SquareWaveAtItsRmsFillsBins145And177Only) {
  // 1000 samples, half-period 50: 19 changes, 19 counted half-cycles (10 high, 9 low).
  const auto x = Square(1000, 50, 2.0f);
  std::vector<float> histogram(321);
  CountHalfCyclePeaks(x, 2.0, 1000.0, histogram);
  EXPECT_EQ(NonZeroBins(histogram), (std::vector<int>{145, 177}));
  // From the first change (50) to the last (950): 900 samples = 0.9 s.
  EXPECT_FLOAT_EQ(histogram[177], 10.0f / 0.9f);
  EXPECT_FLOAT_EQ(histogram[145], 9.0f / 0.9f);
}

TEST(CountHalfCyclePeaks, FewerThanTwoChangesDivideByTheWholeBlock) {
  std::vector<float> x(500, 1.0f);
  std::fill(x.begin() + 200, x.end(), -3.0f);   // one change: the first half-cycle counts
  std::vector<float> histogram(321);
  CountHalfCyclePeaks(x, 1.0, 1000.0, histogram);
  EXPECT_EQ(NonZeroBins(histogram), (std::vector<int>{177}));
  EXPECT_FLOAT_EQ(histogram[177], 1.0f / 0.5f);
}

TEST(CountHalfCyclePeaks, KeepsTheLargestMagnitudeWithItsSign) {
  const std::vector<float> x{0.5f, 2.0f, 1.0f, -0.25f, -1.5f, -0.5f, 1.0f, 0.0f, 1.0f};
  std::vector<float> histogram(321);
  CountHalfCyclePeaks(x, 1.0, 1.0, histogram);
  // Peaks 2.0 (bin 193), -1.5 (bin 137), 1.0 (bin 177); the last half-cycle (from 8) is
  // not counted. 0 is not positive, so index 7 starts a half-cycle of its own.
  EXPECT_EQ(NonZeroBins(histogram), (std::vector<int>{137, 161, 177, 193}));
}

TEST(CountHalfCyclePeaks, PeaksBeyondTenSigmaAndAMissingRmsStayInRange) {
  const auto x = Square(256, 16, 5.0f);
  std::vector<float> histogram(321);
  CountHalfCyclePeaks(x, 0.1, 1000.0, histogram);   // 50 sigma
  EXPECT_EQ(NonZeroBins(histogram), (std::vector<int>{0, 320}));
  // Before any block has an RMS level (0), and with zero peaks: no crash, bins in range.
  CountHalfCyclePeaks(x, 0.0, 1000.0, histogram);
  EXPECT_EQ(NonZeroBins(histogram), (std::vector<int>{0, 320}));
  const std::vector<float> zeros{1.0f, 0.0f, 0.0f, 1.0f, 0.0f};
  CountHalfCyclePeaks(zeros, 0.0, 1000.0, histogram);
  EXPECT_EQ(NonZeroBins(histogram), (std::vector<int>{161, 320}));
}

// The walk sample by sample, as written down: the block is walked in pieces, and the
// pieces' joins must neither lose, split nor double-count a half-cycle.
std::vector<float> PlainHalfCycleCount(const std::vector<float>& x, double rms, double rate, size_t bins) {
  std::vector<float> h(bins, 0.0f);
  const double centre = static_cast<double>(bins) / 2.0;
  auto add = [&](float peak) {
    double bin = std::floor(centre + 16.0 * (peak / rms) + 0.5);
    if (std::isnan(bin)) bin = std::floor(centre + 0.5);
    bin = std::clamp(bin, 0.0, static_cast<double>(bins - 1));
    h[static_cast<size_t>(bin)] += 1.0f;
  };
  float peak = x[0];
  bool positive = x[0] > 0.0f;
  size_t changes = 0, first = 0, last = 0;
  for (size_t j = 1; j < x.size(); ++j) {
    if ((x[j] > 0.0f) != positive) {
      add(peak);
      if (changes++ == 0) first = j;
      last = j;
      positive = x[j] > 0.0f;
      peak = x[j];
    } else if (std::fabs(x[j]) > std::fabs(peak)) {
      peak = x[j];
    }
  }
  const double samples = changes >= 2 ? static_cast<double>(last - first) : static_cast<double>(x.size());
  for (float& v : h) v *= static_cast<float>(rate / samples);
  return h;
}

TEST(CountHalfCyclePeaks, PiecesCountAsTheSampleBySampleWalk) {
  struct Case {
    const char* name;
    std::vector<float> x;
  };
  std::vector<Case> cases;
  std::vector<float> noise(65536);
  testing::FillNoise(noise, 3, 2.0);
  cases.push_back({"noise", noise});
  std::vector<float> tone(4099);   // long half-cycles across the cuts, and zeros
  testing::FillSine(tone, 1.5, 37.0);
  for (size_t i = 0; i < tone.size(); i += 97) tone[i] = 0.0f;
  cases.push_back({"tone with zeros", tone});
  std::vector<float> slow(8192);   // one change only: too few to cut
  testing::FillSine(slow, 1.0, 0.7);
  cases.push_back({"slow", slow});
  cases.push_back({"square", Square(20000, 300, 1.0f)});
  std::vector<float> shortBlock(700);
  testing::FillNoise(shortBlock, 4);
  cases.push_back({"short", shortBlock});
  for (const Case& c : cases) {
    std::vector<float> histogram(321);
    CountHalfCyclePeaks(c.x, 0.9, 51200.0, histogram);
    EXPECT_EQ(histogram, PlainHalfCycleCount(c.x, 0.9, 51200.0, 321)) << c.name;
  }
}

TEST(SigmaAxis, RunsFromMinusTenToTenInSixteenths) {
  std::vector<float> axis(321);
  BuildSigmaAxis(axis);
  EXPECT_FLOAT_EQ(axis[0], -10.0f);
  EXPECT_FLOAT_EQ(axis[160], 0.0f);
  EXPECT_FLOAT_EQ(axis[320], 10.0f);
  EXPECT_FLOAT_EQ(axis[161] - axis[160], 1.0f / 16.0f);
}

TEST(FatigueRate, SquareWaveByMinersRule) {
  // With S = 321 the sum pairs bin trunc(160.5 - k) with trunc(160.5 + k): bin 145 is
  // reached at k = 15 and bin 177 at k = 17.
  std::vector<float> histogram(321, 0.0f);
  histogram[145] = 3.0f;
  histogram[177] = 5.0f;
  const double rms = 2.0, scale = 0.5, beta = 3.0;
  const double expected = std::pow(rms * scale * 15 / 16, beta) * 3.0 + std::pow(rms * scale * 17 / 16, beta) * 5.0;
  EXPECT_NEAR(FatigueRate(histogram, rms, scale, beta), expected, 1e-9 * expected);
  EXPECT_EQ(FatigueRate(histogram, 0.0, scale, beta), 0.0);
}

// Empty bins are passed over without their power; the sum must come out as when every
// bin is weighed, also where a power overflows or is not a number (the empty bins then
// make the rate not a number, as the plain sum does).
TEST(FatigueRate, PassingOverEmptyBinsChangesNothing) {
  const auto everyBin = [](const std::vector<float>& h, double rms, double scale, double beta) {
    const double centre = static_cast<double>(h.size()) / 2.0;
    double rate = 0.0;
    for (int k = 1; k < centre; ++k) {
      rate += std::pow(rms * scale * k / 16.0, beta) *
              (static_cast<double>(h[static_cast<size_t>(centre - k)]) + h[static_cast<size_t>(centre + k)]);
    }
    return rate;
  };
  std::vector<float> histogram(321, 0.0f);
  for (size_t i = 120; i < 200; i += 3) histogram[i] = 0.25f * static_cast<float>(i % 7);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case { double rms, scale, beta; };
  for (const Case c : {Case{1.3, 0.7, 3.0}, Case{0.0, 1.0, 2.0}, Case{1e30, 1.0, 20.0}, Case{nan, 1.0, 2.0},
                       Case{1e-30, 1.0, -20.0}, Case{-2.0, 1.0, 2.5}, Case{2.0, 1.0, 1e-20}}) {
    const double want = everyBin(histogram, c.rms, c.scale, c.beta);
    const double got = FatigueRate(histogram, c.rms, c.scale, c.beta);
    if (std::isnan(want)) {
      EXPECT_TRUE(std::isnan(got)) << c.rms << " " << c.beta;
    } else {
      EXPECT_EQ(got, want) << c.rms << " " << c.beta;
    }
  }
}

class SigmaStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = testing::SmallSettings(1024);
    settings.sampleRate = 1024.0;
    settings.bandHigh = 512.0;
    settings.fatigueExponent = 2.0;
    ASSERT_TRUE(state.Configure(settings));
  }
  void FillSquare(int channel, float a) {
    const auto x = Square(1024, 32, a);
    std::copy(x.begin(), x.end(), state.Samples(channel).begin());
  }
  AnalysisSettings settings;
  AnalysisState state;
};

TEST_F(SigmaStateTest, BlockUsesThePreviousRmsAndFloorsEmptyBins) {
  FillSquare(0, 2.0f);
  state.Readings(0).rms = 2.0f;   // the previous block's level
  state.ProcessBlock(0);
  const auto h = state.SigmaHistogram(0);
  EXPECT_EQ(NonZeroBins(h, kFloor), (std::vector<int>{145, 177}));
  EXPECT_EQ(h[0], kFloor);
  // 31 changes from 32 to 992: 16 high and 15 low half-cycles in 960 samples = 0.9375 s.
  const double expected = std::pow(2.0 * 15 / 16, 2.0) * (15 / 0.9375) + std::pow(2.0 * 17 / 16, 2.0) * (16 / 0.9375);
  EXPECT_NEAR(state.Readings(0).fatigueRate, expected, 1e-4 * expected);
  // The spectrum step ran after it and left this block's level for the next.
  EXPECT_TRUE(state.Readings(0).averageStarted);
}

TEST_F(SigmaStateTest, FirstBlockHasNoRmsYetSoItsFatigueIsZero) {
  FillSquare(0, 2.0f);
  state.ProcessBlock(0);
  EXPECT_EQ(state.Readings(0).fatigueRate, 0.0f);
  EXPECT_GT(state.Readings(0).rms, 1.0f);
}

TEST_F(SigmaStateTest, AfterALoadTheRmsComesFirst) {
  FillSquare(0, 2.0f);
  state.ProcessAfterLoad();
  EXPECT_GT(state.Readings(0).fatigueRate, 0.0f);
  const auto bins = NonZeroBins(state.SigmaHistogram(0), kFloor);
  ASSERT_EQ(bins.size(), 2u);
}

TEST_F(SigmaStateTest, VelocityOptionUsesTheVelocityWaveformAndScale) {
  settings.fatigueSource = FatigueSource::Velocity;
  settings.velocityScale = 2.0;
  ASSERT_TRUE(state.Configure(settings));
  FillSquare(0, 2.0f);
  state.UpdateVelocity(0);
  const float velocityRms = state.Readings(0).velocityRms;
  state.UpdateSigmaProfile(0);
  std::vector<float> expected(321);
  CountHalfCyclePeaks(state.VelocityWaveform(0), velocityRms, 1024.0, expected);
  const double rate = FatigueRate(expected, velocityRms, 2.0, 2.0);
  EXPECT_NEAR(state.Readings(0).fatigueRate, rate, 1e-5 * rate);
  EXPECT_GT(rate, 0.0);
}

}  // namespace
}  // namespace kelvora::analysis
