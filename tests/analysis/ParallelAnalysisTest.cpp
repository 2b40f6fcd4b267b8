// The analysis shared out over a worker pool gives the very same results as on one
// thread, and the integrator run in pieces gives the plain integrator's waveform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "AnalysisTestSupport.h"
#include "analysis/AnalysisState.h"
#include "analysis/Velocity.h"
#include "platform/WorkerPool.h"

namespace kelvora::analysis {
namespace {

// The seeds depend only on block and channel, so two states filled for the same block hold
// identical samples. For block 2, channel 3: seed 203, a tone of amplitude 1.75 at 6 cycles per
// block, plus an offset of 0.05.
void FillChannels(AnalysisState& state, unsigned block) {
  for (int c = 0; c < kMaxChannels; ++c) {
    std::span<float> x = state.Samples(c);
    testing::FillNoise(x, block * 100 + static_cast<unsigned>(c), 0.3);
    std::vector<float> tone(x.size());
    testing::FillSine(tone, 1.0 + 0.25 * c, 3.0 + c);
    for (size_t i = 0; i < x.size(); ++i) x[i] += tone[i] + 0.05f;   // and a small offset
  }
}

// Uses exact equality, not a tolerance: the pooled run must match the serial one bit for bit.
void ExpectSame(const AnalysisState& serial, const AnalysisState& pooled) {
  for (int c = 0; c < kMaxChannels; ++c) {
    const ChannelReadings& a = serial.Readings(c);
    const ChannelReadings& b = pooled.Readings(c);
    EXPECT_EQ(a.rms, b.rms) << c;
    EXPECT_EQ(a.velocityRms, b.velocityRms) << c;
    EXPECT_EQ(a.fatigueRate, b.fatigueRate) << c;
    EXPECT_EQ(a.averageStarted, b.averageStarted) << c;
    EXPECT_TRUE(std::ranges::equal(serial.Psd(c), pooled.Psd(c))) << c;
    EXPECT_TRUE(std::ranges::equal(serial.SigmaHistogram(c), pooled.SigmaHistogram(c))) << c;
    EXPECT_TRUE(std::ranges::equal(serial.VelocityWaveform(c), pooled.VelocityWaveform(c))) << c;
  }
}

TEST(ParallelAnalysis, PoolGivesTheSerialResults) {
  for (FatigueSource source : {FatigueSource::Acceleration, FatigueSource::Velocity}) {
    AnalysisSettings s = testing::SmallSettings(4096);
    s.fatigueSource = source;
    s.psdAveraging = 40;
    // Channel 6 is disabled, and the check below expects its RMS to stay zero.
    s.channelEnabled[6] = false;
    s.bandLow = 20.0;
    s.bandHigh = 900.0;
    platform::WorkerPool pool(3);
    AnalysisState serial;
    AnalysisState pooled;
    ASSERT_TRUE(serial.Configure(s));
    ASSERT_TRUE(pooled.Configure(s));
    // Workers are set after Configure here; the next test also covers setting them before.
    ASSERT_TRUE(pooled.UseWorkers(&pool));
    for (unsigned block = 0; block < 3; ++block) {
      FillChannels(serial, block);
      FillChannels(pooled, block);
      serial.ProcessBlock();
      pooled.ProcessBlock();
      // Compared after every block, because PSD averaging carries state from block to block.
      ExpectSame(serial, pooled);
    }
    serial.ProcessAfterLoad();
    pooled.ProcessAfterLoad();
    ExpectSame(serial, pooled);
    // Confirms the results are not zero, which would make the equality checks empty.
    EXPECT_GT(pooled.Readings(0).fatigueRate, 0.0f);
    EXPECT_EQ(pooled.Readings(6).rms, 0.0f);
  }
}

TEST(ParallelAnalysis, WorkersChosenBeforeOrAfterConfiguringAndDropped) {
  const AnalysisSettings s = testing::SmallSettings(1024);
  platform::WorkerPool pool(2);
  AnalysisState early;
  // early gets the pool before configuring and late gets it after; both must match serial.
  ASSERT_TRUE(early.UseWorkers(&pool));
  ASSERT_TRUE(early.Configure(s));
  AnalysisState late;
  ASSERT_TRUE(late.Configure(s));
  ASSERT_TRUE(late.UseWorkers(&pool));
  AnalysisState serial;
  ASSERT_TRUE(serial.Configure(s));
  for (AnalysisState* state : {&early, &late, &serial}) {
    FillChannels(*state, 7);
    state->ProcessBlock();
  }
  ExpectSame(serial, early);
  ExpectSame(serial, late);
  // Back on the calling thread, and a new block length after that.
  ASSERT_TRUE(late.UseWorkers(nullptr));
  for (AnalysisState* state : {&early, &late, &serial}) {
    FillChannels(*state, 8);
    state->ProcessBlock();
  }
  ExpectSame(serial, late);
  ExpectSame(serial, early);
  // early keeps its pool while it is reconfigured to a new block length.
  ASSERT_TRUE(early.Configure(testing::SmallSettings(2048)));
  ASSERT_TRUE(serial.Configure(testing::SmallSettings(2048)));
  FillChannels(early, 9);
  FillChannels(serial, 9);
  early.ProcessBlock();
  serial.ProcessBlock();
  ExpectSame(serial, early);
}

// Lengths with and without a remainder after the pieces, one too short for pieces, and
// the acquisition's longest block; signals with a large offset, whose start-up swing is
// carried from piece to piece.
TEST(DampedIntegrator, PiecesMatchThePlainIntegrator) {
  // 4103 leaves a remainder after 4096-sample pieces, 100 is too short to cut into pieces, and
  // 65536 is the longest block.
  for (const size_t n : {size_t{100}, size_t{513}, size_t{4096}, size_t{4103}, size_t{65536}}) {
    for (const double omega : {0.001, 0.02, 3.14159 / 10}) {
      std::vector<float> a(n);
      testing::FillNoise(a, static_cast<unsigned>(n), 2.0);
      // An offset of 3 plus a slow sine give the large start-up swing that each piece must hand on
      // to the next.
      for (size_t i = 0; i < n; ++i) a[i] += 3.0f + static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
      std::vector<float> expected(n);
      DampedIntegrate(a, expected, omega, 0.25);
      DampedIntegrator integrator;
      integrator.Prepare(n, omega);
      std::vector<double> scratch(n);
      // Filled with -1, so a sample that Run fails to write shows up as a mismatch.
      std::vector<float> v(n, -1.0f);
      integrator.Run(a, v, 0.25, scratch);
      float peak = 0.0f;
      for (float x : expected) peak = std::max(peak, std::fabs(x));
      // The tolerance scales with the reference's largest magnitude: 1e-6 of its peak.
      for (size_t i = 0; i < n; ++i) ASSERT_NEAR(v[i], expected[i], 1e-6f * peak) << n << " " << omega << " " << i;
    }
  }
}

}  // namespace
}  // namespace kelvora::analysis
