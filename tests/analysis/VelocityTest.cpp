#include "analysis/Velocity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "AnalysisTestSupport.h"
#include "analysis/AnalysisState.h"

namespace kelvora::analysis {
namespace {

TEST(IntegratorOmega, CornerFollowsTheSampleRate) {
  EXPECT_DOUBLE_EQ(IntegratorOmega(51200.0), 0.001);                  // 10 pi / fs is below 0.001
  EXPECT_DOUBLE_EQ(IntegratorOmega(10240.0), 10.0 * std::numbers::pi / 10240.0);
  EXPECT_DOUBLE_EQ(IntegratorOmega(100.0), std::numbers::pi / 10.0);
  EXPECT_DOUBLE_EQ(IntegratorOmega(10.0), std::numbers::pi / 10.0);
}

// A step of constant acceleration: the integrator first ramps like a plain sum, then its
// damping and the drift term pull the velocity back to zero.
TEST(DampedIntegrate, StepRisesLikeASumThenDecaysAsPredicted) {
  const double omega = std::numbers::pi / 10.0;
  std::vector<float> a(400, 0.0f);
  for (size_t j = 50; j < a.size(); ++j) a[j] = 2.0f;
  std::vector<float> v(a.size());
  DampedIntegrate(a, v, omega, 0.5);

  // The recurrence worked by hand in double: v[j] = v[j-1] + a[j] - w^2 S - 1.4 w v[j-1].
  double previous = 0.0, sum = 0.0;
  double peak = 0.0;
  for (size_t j = 0; j < a.size(); ++j) {
    const double next = previous + a[j] - omega * omega * sum - 1.4 * omega * previous;
    sum += previous;
    previous = next;
    ASSERT_NEAR(v[j], 0.5 * next, 1e-5) << j;
    peak = std::max(peak, std::fabs(0.5 * next));
  }
  for (size_t j = 0; j < 50; ++j) EXPECT_EQ(v[j], 0.0f);
  EXPECT_FLOAT_EQ(v[50], 1.0f);                 // first step sample: 0.5 x 2
  EXPECT_GT(peak, 1.5);                          // it goes on integrating for a while
  EXPECT_LT(std::fabs(v.back()), 0.02 * peak);   // and settles back towards zero
}

TEST(RemoveStraightLine, LeavesNoMeanAndNoSlope) {
  std::vector<float> values(1000);
  for (size_t i = 0; i < values.size(); ++i) {
    values[i] = static_cast<float>(3.0 + 0.25 * i + std::sin(0.05 * static_cast<double>(i)));
  }
  RemoveStraightLine(values);
  double sum = 0.0, weighted = 0.0;
  for (size_t i = 0; i < values.size(); ++i) {
    sum += values[i];
    weighted += (static_cast<double>(i) - 499.5) * values[i];
  }
  EXPECT_NEAR(sum / 1000.0, 0.0, 1e-4);
  EXPECT_NEAR(weighted / 1000.0, 0.0, 1e-2);
  // What is left is the sine (less its own small trend).
  EXPECT_NEAR(RootMeanSquare(values), 1.0 / std::sqrt(2.0), 0.05);
}

TEST(VelocityStep, WaveformIsScaledToTheVelocityUnit) {
  AnalysisSettings s = testing::SmallSettings(1024);
  s.sampleRate = 51200.0;
  s.bandHigh = 25600.0;
  s.accelerationScale = 0.101971621298;   // samples in m/s2
  s.velocityScale = 0.03937007874;        // velocity shown in mm/s
  AnalysisState state;
  ASSERT_TRUE(state.Configure(s));
  // A constant 9.80665 m/s2 = 1 G.
  std::fill(state.Samples(0).begin(), state.Samples(0).end(), 9.80665f);
  state.UpdateVelocity(0);
  const auto v = state.VelocityWaveform(0);

  std::vector<float> expected(v.size());
  DampedIntegrate(state.Samples(0), expected, 0.001,
                  0.101971621298 * 386.22 / (51200.0 * 0.03937007874));
  RemoveStraightLine(expected);
  for (size_t i = 0; i < v.size(); ++i) ASSERT_FLOAT_EQ(v[i], expected[i]) << i;
  EXPECT_FLOAT_EQ(state.Readings(0).velocityRms, static_cast<float>(RootMeanSquare(expected)));

  // Before the line is removed the velocity ramps up; over 1024 samples the damping
  // (1.4 omega per sample) already holds it well below the plain integral, 196 mm/s.
  std::vector<float> ramp(v.size());
  DampedIntegrate(state.Samples(0), ramp, 0.001, 0.101971621298 * 386.22 / (51200.0 * 0.03937007874));
  EXPECT_NEAR(ramp[0], 9.80665 / 51200.0 * 1000.0, 1e-3);
  EXPECT_LT(ramp.back(), 196.2);
  EXPECT_GT(ramp.back(), 0.3 * 196.2);
}

TEST(VelocityStep, ZeroBlockGivesTheFloorAsItsRms) {
  AnalysisState state;
  ASSERT_TRUE(state.Configure(testing::SmallSettings()));
  state.UpdateVelocity(0);
  EXPECT_EQ(state.Readings(0).velocityRms, kFloor);
}

TEST(VelocityStep, SampleRateBelowTenIsRaisedToTen) {
  AnalysisSettings s = testing::SmallSettings();
  s.sampleRate = 2.0;
  AnalysisState state;
  ASSERT_TRUE(state.Configure(s));
  EXPECT_EQ(state.Settings().sampleRate, 10.0);
}

}  // namespace
}  // namespace kelvora::analysis
