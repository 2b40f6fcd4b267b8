/*
 * Checks ScaleBlock against worked cases and against a per-sample rule at many lengths. Each
 * sample has the incoming DC level and the offset (mV / 1000) subtracted, and is then multiplied
 * by 1000 / gain / unitFactor / sensitivity. The DC level becomes 0.8 times its old value plus 0.2
 * times the mean of the raw block. A zero gain yields zero samples, and an empty block leaves the
 * level as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "daq/BlockScaling.h"

namespace kelvora::daq {
namespace {

// One worked case: the scaling's three numbers are gain, offset in mV and mV per unit, and
// dcBefore and dcAfter are the tracked level around the call.
struct ScaleCase {
  const char* name;
  ChannelScaling scaling;
  double unitFactor;
  double dcBefore;
  std::vector<float> raw;
  std::vector<float> scaled;
  double dcAfter;
};

TEST(ScaleBlock, AppliesGainOffsetSensitivityUnitAndTracksTheDcLevel) {
  // Worked example, second case: (1 - 0.5) * 1000 / 1 / 1 / 1000 = 0.5 per sample, and the level
  // moves to 0.8 * 0.5 + 0.2 * 1 = 0.6.
  const ScaleCase cases[] = {
      {"1000 mV per unit is volts as they are", {1.0, 0.0, 1000.0}, 1.0, 0.0, {1, 2, 3, 4}, {1, 2, 3, 4}, 0.5},
      {"the tracked DC level is taken off", {1.0, 0.0, 1000.0}, 1.0, 0.5, {1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 0.5f},
       0.6},
      {"offset in mV, 100 mV per unit", {1.0, 100.0, 100.0}, 1.0, 0.0, {0.1f, -0.1f}, {0.0f, -2.0f}, 0.0},
      {"gain and unit factor divide", {2.0, 0.0, 100.0}, 0.5, 0.0, {0.3f}, {3.0f}, 0.06},
      {"a zero gain gives zeros, not infinities", {0.0, 0.0, 100.0}, 1.0, 0.0, {0.5f, 1.5f}, {0, 0}, 0.2},
      {"an empty block changes nothing", {1.0, 0.0, 100.0}, 1.0, 0.25, {}, {}, 0.25},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> block = c.raw;
    double dc = c.dcBefore;
    ScaleBlock(block, c.scaling, c.unitFactor, dc);
    ASSERT_EQ(block.size(), c.scaled.size());
    for (std::size_t i = 0; i < block.size(); ++i) EXPECT_NEAR(block[i], c.scaled[i], 1e-6) << i;
    EXPECT_NEAR(dc, c.dcAfter, 1e-7);   // the samples are floats
  }
}

TEST(ScaleBlock, LongBlocksOfAnyLengthMatchTheSampleBySampleRule) {
  // Lengths around the vectorised stride and fold, and the longest block.
  for (const std::size_t n : {7u, 8u, 9u, 1023u, 1024u, 1025u, 4099u, 65536u}) {
    SCOPED_TRACE(n);
    std::vector<float> block(n);
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      block[i] = 0.25f + 0.01f * static_cast<float>(i % 13);
      sum += block[i];
    }
    const std::vector<float> raw = block;
    const ChannelScaling scaling{1.05, 20.0, 98.0};
    double dc = 0.1;
    ScaleBlock(block, scaling, 9.80665, dc);
    // The expected multiplier for these settings; the 20 mV offset enters the expected value below
    // as 0.02 V.
    const double s = 1000.0 / 1.05 / 9.80665 / 98.0;
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_NEAR(block[i], (raw[i] - 0.1 - 0.02) * s, 1e-5) << i;
    }
    // 0.08 is 0.8 times the incoming level of 0.1, and 0.2 * sum / n is the weighted mean of the
    // raw samples.
    EXPECT_NEAR(dc, 0.08 + 0.2 * sum / static_cast<double>(n), 1e-7);
  }
}

}  // namespace
}  // namespace kelvora::daq
