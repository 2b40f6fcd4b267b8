/*
 * Checks AnalysisState's spectrum stage against hand-computed expectations. It covers the PSD of
 * the windowed block, the window's energy and shape, the density and acceleration units, averaging
 * and RMS smoothing, disabled, linked and out-of-range channels, the frequency axis and band
 * lines, unit conversion and the cleanup of loaded NaNs. Each test follows the same order:
 * Configure, fill Samples, run UpdateSpectrum or ProcessBlock, then read Psd and Readings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "AnalysisTestSupport.h"
#include "analysis/AnalysisState.h"
#include "analysis/Axes.h"

namespace kelvora::analysis {
namespace {

using testing::FillNoise;
using testing::FillSine;
using testing::SmallSettings;

class SpectrumTest : public ::testing::Test {
 protected:
  // A failed ASSERT here only returns from this helper, so the calling test goes on after the
  // failure is recorded.
  void Configure(const AnalysisSettings& s) { ASSERT_TRUE(state.Configure(s)); }
  AnalysisState state;
};

TEST_F(SpectrumTest, MatchesAReferenceDftOfTheWindowedBlock) {
  AnalysisSettings s = SmallSettings();
  s.accelerationScale = 0.101971621298;    // m/s2 shown
  s.densityScale = 0.01039821155;          // (m/s2)2/Hz shown
  Configure(s);
  FillNoise(state.Samples(0), 7, 3.0);
  state.UpdateSpectrum(0);

  const auto block = state.Samples(0);
  const auto window = state.Window();
  std::vector<double> windowed(block.size());
  for (size_t i = 0; i < block.size(); ++i) windowed[i] = static_cast<double>(block[i]) * window[i];
  const auto lines = testing::ReferenceDft(windowed);
  // Expected PSD per line is |X|² times accelerationScale² / (lines · sampleRate · densityScale),
  // where X is the reference DFT of the windowed block.
  const double k = s.accelerationScale * s.accelerationScale / (s.lines * s.sampleRate * s.densityScale);
  const auto psd = state.Psd(0);
  ASSERT_EQ(psd.size(), static_cast<size_t>(s.lines));
  double bandPower = 0.0;
  for (int i = 0; i < s.lines; ++i) {
    const double expected = k * std::norm(lines[static_cast<size_t>(i)]);
    // The small absolute term keeps lines whose expected power is almost zero from demanding an
    // exact match.
    EXPECT_NEAR(psd[static_cast<size_t>(i)], expected, 1e-4 * expected + 1e-12) << "line " << i;
    // Each line is sampleRate / (2 · lines) wide, so summing PSD times width over all lines gives
    // the power up to Nyquist.
    bandPower += expected * s.sampleRate / (2.0 * s.lines);
  }
  // The reading stays in the acceleration unit: the density unit only scales the PSD.
  EXPECT_NEAR(state.Readings(0).rms, std::sqrt(bandPower * s.densityScale / (s.accelerationScale * s.accelerationScale)),
              1e-4);
}

// A sum of squares of 256 means the window is scaled so its energy equals the block length.
TEST_F(SpectrumTest, WindowHasEnergyNAndTheBlackmanShape) {
  Configure(SmallSettings());
  const auto w = state.Window();
  double sumOfSquares = 0.0;
  for (float x : w) sumOfSquares += static_cast<double>(x) * x;
  EXPECT_NEAR(sumOfSquares, 256.0, 1e-3);
  EXPECT_NEAR(w.front(), 0.0f, 1e-6);
  EXPECT_NEAR(w.back(), 0.0f, 1e-6);
  // The Blackman formula over N−1 = 255 is 0.42 − 0.5 + 0.08 = 0 at both ends, which the two
  // endpoint checks rely on.
  const auto blackman = [](double i) {
    return 0.42 - 0.5 * std::cos(2 * std::numbers::pi * i / 255) + 0.08 * std::cos(4 * std::numbers::pi * i / 255);
  };
  // Comparing ratios cancels the energy normalisation, leaving only the shape to test.
  EXPECT_NEAR(w[100] / w[128], blackman(100) / blackman(128), 1e-5);
}

// Samples in G with the PSD shown in (m/s2)2/Hz: the PSD is in the density unit, but
// the reading stays in G (the factors are not each other's square here).
TEST_F(SpectrumTest, ReadingStaysInTheAccelerationUnitWhateverTheDensityUnit) {
  AnalysisSettings s = SmallSettings();
  Configure(s);
  FillSine(state.Samples(0), 2.0, 20.0);
  state.UpdateSpectrum(0);
  const float psdInG = state.Psd(0)[20];

  s.densityScale = 0.01039821155;
  AnalysisState metric;
  ASSERT_TRUE(metric.Configure(s));
  FillSine(metric.Samples(0), 2.0, 20.0);
  metric.UpdateSpectrum(0);
  // Only densityScale differs between the two states, so the same line must come out divided by
  // that factor.
  EXPECT_NEAR(metric.Psd(0)[20], psdInG / 0.01039821155, 1e-4 * psdInG / 0.01039821155);
  // A sine of amplitude 2 has RMS 2/√2 = √2, unaffected by the density unit.
  EXPECT_NEAR(metric.Readings(0).rms, std::sqrt(2.0), 1e-3);
}

TEST_F(SpectrumTest, ZeroBlockGivesTheFloorEverywhere) {
  Configure(SmallSettings());
  state.UpdateSpectrum(0);
  // Exact equality: an all-zero block yields kFloor itself, not a tiny computed value.
  EXPECT_EQ(state.Readings(0).rms, kFloor);
  for (float p : state.Psd(0)) ASSERT_EQ(p, kFloor);
}

TEST_F(SpectrumTest, SineOnALineInsideTheBandGivesAmplitudeOverRootTwo) {
  AnalysisSettings s = SmallSettings(4096);
  s.sampleRate = 40960.0;
  s.bandLow = 1000.0;
  s.bandHigh = 5000.0;
  Configure(s);
  // Two amplitudes check that the reading scales linearly with the sine.
  for (double amplitude : {0.5, 3.0}) {
    FillSine(state.Samples(0), amplitude, 300.0);   // line 300 = 3000 Hz
    state.UpdateSpectrum(0);
    EXPECT_NEAR(state.Readings(0).rms, amplitude / std::sqrt(2.0), 1e-3 * amplitude) << amplitude;
  }
  // Outside the band the same sine hardly counts.
  FillSine(state.Samples(0), 3.0, 800.0);            // 8000 Hz
  state.UpdateSpectrum(0);
  EXPECT_LT(state.Readings(0).rms, 1e-3);
}

// psdAveraging 90 keeps 0.9 of the old PSD and adds 0.1 of the new one. With first[20] = P and a
// fresh P/4, that gives 0.025P + 0.9P = 0.925P. At 0 the new PSD replaces the old.
TEST_F(SpectrumTest, AveragingReplacesAtZeroAndAddsATenthAtNinety) {
  for (int averaging : {0, 90}) {
    SCOPED_TRACE(averaging);
    AnalysisSettings s = SmallSettings();
    s.psdAveraging = averaging;
    AnalysisState local;
    // A fresh state per iteration, so no average carries over between the two settings.
    ASSERT_TRUE(local.Configure(s));
    FillSine(local.Samples(0), 2.0, 20.0);
    local.UpdateSpectrum(0);
    EXPECT_TRUE(local.Readings(0).averageStarted);
    const std::vector<float> first(local.Psd(0).begin(), local.Psd(0).end());
    FillSine(local.Samples(0), 1.0, 20.0);
    local.UpdateSpectrum(0);
    const float fresh = first[20] / 4.0f;   // half the amplitude, a quarter of the power
    const float expected = averaging == 0 ? fresh : 0.1f * fresh + 0.9f * first[20];
    EXPECT_NEAR(local.Psd(0)[20], expected, 1e-5f * first[20]);
  }
}

// With smoothing 0.25 each reading is 0.75 of the new level plus 0.25 of the previous reading.
// From 0 the first is 0.75·√2 ≈ 1.061. The second, on the same unchanged samples, is 1.061 +
// 0.25·1.061 ≈ 1.326.
TEST_F(SpectrumTest, RmsSmoothingWeighsThePreviousReading) {
  AnalysisSettings s = SmallSettings();
  s.rmsSmoothing = 0.25;
  Configure(s);
  FillSine(state.Samples(0), 2.0, 20.0);
  state.UpdateSpectrum(0);
  const float first = state.Readings(0).rms;   // from 0: 0.75 of the level
  EXPECT_NEAR(first, 0.75 * std::sqrt(2.0), 1e-3);
  state.UpdateSpectrum(0);
  EXPECT_NEAR(state.Readings(0).rms, 0.75 * std::sqrt(2.0) + 0.25 * first, 1e-3);
}

TEST_F(SpectrumTest, DisabledChannelShowsTheFloorAndDropsItsAverage) {
  AnalysisSettings s = SmallSettings();
  Configure(s);
  FillSine(state.Samples(3), 2.0, 20.0);
  state.ProcessBlock(3);
  ASSERT_TRUE(state.Readings(3).averageStarted);
  s.channelEnabled[3] = false;
  // Reconfiguring the same state with the channel disabled must clear averageStarted on the next
  // ProcessBlock. Note that rms then reads 0 while the PSD, velocity and histogram read kFloor.
  Configure(s);
  state.ProcessBlock(3);
  EXPECT_FALSE(state.Readings(3).averageStarted);
  EXPECT_EQ(state.Readings(3).rms, 0.0f);
  EXPECT_EQ(state.Readings(3).velocityRms, kFloor);
  EXPECT_EQ(state.Readings(3).fatigueRate, 0.0f);
  for (float p : state.Psd(3)) ASSERT_EQ(p, kFloor);
  for (float v : state.VelocityWaveform(3)) ASSERT_EQ(v, kFloor);
  for (float h : state.SigmaHistogram(3)) ASSERT_EQ(h, kFloor);
}

TEST_F(SpectrumTest, LinkedChannelsAreLeftToTheVibrationApplication) {
  AnalysisSettings s = SmallSettings();
  // With this setting UpdateSpectrum() leaves channel 7 as it was, while channel 8 is still
  // computed from its samples.
  s.linkedChannels = LinkedChannelCount(3);
  Configure(s);
  for (int c = 0; c < kMaxChannels; ++c) FillSine(state.Samples(c), 2.0, 20.0);
  state.Readings(7).rms = 0.5f;   // as delivered by the link
  state.UpdateSpectrum();
  EXPECT_EQ(state.Readings(7).rms, 0.5f);
  EXPECT_FALSE(state.Readings(7).averageStarted);
  EXPECT_NEAR(state.Readings(8).rms, std::sqrt(2.0), 1e-3);
}

TEST_F(SpectrumTest, AllChannelsWhenTheChannelIsOutOfRange) {
  AnalysisSettings s = SmallSettings();
  s.channelCount = 4;
  Configure(s);
  for (int c = 0; c < kMaxChannels; ++c) FillSine(state.Samples(c), 2.0, 20.0);
  // A channel index beyond the range makes UpdateSpectrum process every channel below
  // channelCount, leaving higher channels untouched.
  state.UpdateSpectrum(99);
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(state.Readings(c).rms, std::sqrt(2.0), 1e-3) << c;
  EXPECT_EQ(state.Readings(4).rms, 0.0f);   // beyond the channel count
}

TEST(FrequencyAxis, HalfLineFirstThenEvenSpacing) {
  std::vector<float> f(2048);
  BuildFrequencyAxis(f, 49152.0);
  EXPECT_FLOAT_EQ(f[1], 12.0f);
  EXPECT_FLOAT_EQ(f[0], 6.0f);
  EXPECT_FLOAT_EQ(f[2047], 2047 * 12.0f);
}

TEST(BandLines, FromFirstAtOrAboveLowThroughLastAtOrBelowHigh) {
  std::vector<float> f(100);
  BuildFrequencyAxis(f, 2000.0);   // spacing 10 Hz, f[0] = 5
  // The axis is 5, 10, 20, …, 990 Hz. The first line at or above 20 is index 2 and the last at or
  // below 55 is index 5 (50 Hz), so end is the exclusive 6.
  const LineRange band = BandLines(f, 20.0, 55.0);
  EXPECT_EQ(band.first, 2);
  EXPECT_EQ(band.end, 6);
  // A band above the top line gives an empty range.
  EXPECT_EQ(BandLines(f, 5000.0, 6000.0).end - BandLines(f, 5000.0, 6000.0).first, 0);
  EXPECT_EQ(BandLines(f, 0.0, 1e9).first, 0);
  EXPECT_EQ(BandLines(f, 0.0, 1e9).end, 100);
}

TEST_F(SpectrumTest, UnitChangeScalesWhatTheStateHolds) {
  Configure(SmallSettings());
  FillSine(state.Samples(0), 2.0, 20.0);
  state.ProcessBlock(0);
  const float rms = state.Readings(0).rms;
  const float velocityRms = state.Readings(0).velocityRms;
  const float psd = state.Psd(0)[20];
  const float sample = state.Samples(0)[5];
  // Each factor scales its own quantity: acceleration scales samples and rms, velocity scales
  // velocityRms, and spectralDensity scales the PSD.
  state.ConvertUnits({.acceleration = 2.0, .velocity = 3.0, .spectralDensity = 5.0});
  EXPECT_FLOAT_EQ(state.Readings(0).rms, 2 * rms);
  EXPECT_FLOAT_EQ(state.Samples(0)[5], 2 * sample);
  EXPECT_FLOAT_EQ(state.Readings(0).velocityRms, 3 * velocityRms);
  EXPECT_FLOAT_EQ(state.Psd(0)[20], 5 * psd);
}

TEST_F(SpectrumTest, LoadedReadingsThatAreNotNumbersBecomeZero) {
  Configure(SmallSettings());
  // Aggregate order is rms, velocityRms, fatigueRate, averageStarted. Only the NaN fields of
  // channel 2 are zeroed; channel 3's finite values are kept.
  state.Readings(2) = {std::nanf(""), std::nanf(""), std::nanf(""), true};
  state.Readings(3) = {1.0f, 2.0f, 3.0f, true};
  state.ReplaceLoadedNotANumbers();
  EXPECT_EQ(state.Readings(2).rms, 0.0f);
  EXPECT_EQ(state.Readings(2).velocityRms, 0.0f);
  EXPECT_EQ(state.Readings(2).fatigueRate, 0.0f);
  EXPECT_EQ(state.Readings(3).fatigueRate, 3.0f);
}

}  // namespace
}  // namespace kelvora::analysis
