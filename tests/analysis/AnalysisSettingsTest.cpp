/*
 * Checks that analysis settings are clamped into their allowed ranges, the linked channel count
 * for each vendor value, and the replacement of non-numbers in loaded values. Each table case
 * gives input settings, an optional device sample-rate range and the expected settings, and all
 * listed fields are compared, not just the one that changed.
 */
#include "analysis/AnalysisSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelvora::analysis {
namespace {

// Used to show that settings which are not numbers drop to the low end of their range.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct LimitCase {
  const char* name;
  AnalysisSettings in;
  SampleRateRange range;
  AnalysisSettings expected;
};

// Starts from the defaults and applies one edit, so a case names only the fields it changes.
AnalysisSettings With(void (*edit)(AnalysisSettings&)) {
  AnalysisSettings s;
  edit(s);
  return s;
}

TEST(LimitAnalysisSettings, BringsEverySettingIntoItsRange) {
  // Worked example: fs 10240 gives fs/2 = 5120, so fmin 6000 drops to 5119 and fmax to fmin+1 =
  // 5120. A rate of 200000 is clamped to 51200, and fmax 30000 then follows to 25600. A rate of 20
  // rises to 100, which pulls the default fmax down to 50.
  const LimitCase cases[] = {
      {"defaults stay", {}, {}, {}},
      {"fmin above fs/2-1 is lowered, fmax follows",
       With([](AnalysisSettings& s) { s.sampleRate = 10240; s.bandLow = 6000; s.bandHigh = 7000; }), {},
       With([](AnalysisSettings& s) { s.sampleRate = 10240; s.bandLow = 5119; s.bandHigh = 5120; })},
      {"fmax below fmin+1 is raised",
       With([](AnalysisSettings& s) { s.bandLow = 100; s.bandHigh = 50; }), {},
       With([](AnalysisSettings& s) { s.bandLow = 100; s.bandHigh = 101; })},
      {"fmax above fs/2 is lowered",
       With([](AnalysisSettings& s) { s.sampleRate = 25600; s.bandHigh = 17500; }), {},
       With([](AnalysisSettings& s) { s.sampleRate = 25600; s.bandHigh = 12800; })},
      {"negative fmin is 0", With([](AnalysisSettings& s) { s.bandLow = -5; }), {},
       With([](AnalysisSettings& s) { s.bandLow = 0; })},
      {"rate without a device is 100..51200 (default 49152 stays)",
       With([](AnalysisSettings& s) { s.sampleRate = 200000; s.bandHigh = 30000; }), {},
       With([](AnalysisSettings& s) { s.sampleRate = 51200; s.bandHigh = 25600; })},
      {"rate below 100 without a device",
       With([](AnalysisSettings& s) { s.sampleRate = 20; }), {},
       With([](AnalysisSettings& s) { s.sampleRate = 100; s.bandHigh = 50; })},
      {"rate in the device's range", With([](AnalysisSettings& s) { s.sampleRate = 102400; s.bandHigh = 40000; }),
       {1000, 204800}, With([](AnalysisSettings& s) { s.sampleRate = 102400; s.bandHigh = 40000; })},
      {"lines at most N/2", With([](AnalysisSettings& s) { s.blockLength = 2048; s.lines = 2048; }), {},
       With([](AnalysisSettings& s) { s.blockLength = 2048; s.lines = 1024; })},
      {"lines at most 32768, N at most 65536",
       With([](AnalysisSettings& s) { s.blockLength = 131072; s.lines = 65536; }), {},
       With([](AnalysisSettings& s) { s.blockLength = 65536; s.lines = 32768; })},
      {"lines at least 2", With([](AnalysisSettings& s) { s.lines = 0; }), {},
       With([](AnalysisSettings& s) { s.lines = 2; })},
      {"bins 2..321", With([](AnalysisSettings& s) { s.histogramBins = 400; }), {},
       With([](AnalysisSettings& s) { s.histogramBins = 321; })},
      {"bins at least 2", With([](AnalysisSettings& s) { s.histogramBins = -3; }), {},
       With([](AnalysisSettings& s) { s.histogramBins = 2; })},
      {"beta 1e-20..20", With([](AnalysisSettings& s) { s.fatigueExponent = 25; }), {},
       With([](AnalysisSettings& s) { s.fatigueExponent = 20; })},
      {"beta not below 1e-20", With([](AnalysisSettings& s) { s.fatigueExponent = 0; }), {},
       With([](AnalysisSettings& s) { s.fatigueExponent = 1e-20; })},
      {"channels 2..16", With([](AnalysisSettings& s) { s.channelCount = 1; }), {},
       With([](AnalysisSettings& s) { s.channelCount = 2; })},
      {"averaging 0..99", With([](AnalysisSettings& s) { s.psdAveraging = 100; }), {},
       With([](AnalysisSettings& s) { s.psdAveraging = 99; })},
      {"values that are not numbers take the low end",
       With([](AnalysisSettings& s) { s.sampleRate = kNaN; s.bandLow = kNaN; s.bandHigh = kNaN; s.fatigueExponent = kNaN; }),
       {}, With([](AnalysisSettings& s) { s.sampleRate = 100; s.bandLow = 0; s.bandHigh = 1; s.fatigueExponent = 1e-20; })},
  };
  // SCOPED_TRACE labels each failure with its case name, because all cases run in one loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty range {} stands for "no device", per the case names, and gives the 100..51200
    // limits.
    const AnalysisSettings out = LimitAnalysisSettings(c.in, c.range);
    EXPECT_EQ(out.sampleRate, c.expected.sampleRate);
    EXPECT_EQ(out.blockLength, c.expected.blockLength);
    EXPECT_EQ(out.lines, c.expected.lines);
    EXPECT_EQ(out.bandLow, c.expected.bandLow);
    EXPECT_EQ(out.bandHigh, c.expected.bandHigh);
    EXPECT_EQ(out.fatigueExponent, c.expected.fatigueExponent);
    EXPECT_EQ(out.histogramBins, c.expected.histogramBins);
    EXPECT_EQ(out.channelCount, c.expected.channelCount);
    EXPECT_EQ(out.psdAveraging, c.expected.psdAveraging);
  }
}

TEST(LimitAnalysisSettings, ShortestBlockKeepsOneLine) {
  AnalysisSettings s;
  s.blockLength = 2;
  s.lines = 8;
  // With N = 2, N/2 gives one line, which is below the floor of 2 in the table: the block-length
  // bound wins.
  EXPECT_EQ(LimitAnalysisSettings(s).lines, 1);
}

TEST(LinkedChannelCount, OnlyEditionThreeTakesChannelsOneToEight) {
  // Vendor values 0 to 4: only 3 links eight channels, every other value links none.
  for (int vendor = 0; vendor <= 4; ++vendor) EXPECT_EQ(LinkedChannelCount(vendor), vendor == 3 ? 8 : 0) << vendor;
}

TEST(LoadedValues, NotANumberBecomesZeroOrTheFloor) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(LoadedReading(nan), 0.0f);
  EXPECT_EQ(LoadedReading(2.5f), 2.5f);
  // A NaN fatigue becomes kFloor, not zero, while a NaN reading becomes zero.
  EXPECT_EQ(LoadedAccumulatedFatigue(nan), kFloor);
  EXPECT_EQ(LoadedAccumulatedFatigue(7.0f), 7.0f);
}

}  // namespace
}  // namespace kelvora::analysis
