// The profile length and the demand curve built from a profile.
#include <cmath>

#include "ChamberFixture.h"

namespace kelvora::chamber::testing {
namespace {

using DemandCurveTest = ChamberFixture;

// A fresh document has one point, yet the entries past it hold values too (temperature 20 and time
// 30 at index 1). Its profile path lies under the data folder's Profiles.
TEST_F(DemandCurveTest, NewDocumentHasTheDefaultProfile) {
  EXPECT_EQ(doc->pointCount, 1);
  EXPECT_FLOAT_EQ(doc->temperature[0], 10.0f);
  EXPECT_FLOAT_EQ(doc->deviation[0], 30.0f);
  EXPECT_FLOAT_EQ(doc->humidity[0], 40.0f);
  EXPECT_FLOAT_EQ(doc->vibration[0], 1.0f);
  EXPECT_FLOAT_EQ(doc->temperature[1], 20.0f);
  EXPECT_FLOAT_EQ(doc->time[1], 30.0f);
  EXPECT_EQ(doc->repeatCount, 1);
  EXPECT_FLOAT_EQ(doc->tempLowLimit, -9999.9f);
  EXPECT_EQ(doc->profilePath, folder.WithSlash() + "Profiles/Default.qcp");
  EXPECT_EQ(FixedText(doc->tempLabels[0]), "Product");
  EXPECT_EQ(FixedText(doc->tempLabels[1]), "Air");
  EXPECT_EQ(FixedText(doc->tempLabels[2]), "CH3");
  EXPECT_EQ(FixedText(doc->humidityLabels[0]), "Humidity");
  EXPECT_EQ(doc->humidityInUse[0], 1);
  EXPECT_EQ(doc->vibInUse[3], 1);
  EXPECT_EQ(doc->vibInUse[4], 0);
}

// With a zero total the curve still gets 500 samples, all at time 0 in segment 0 with point 0's
// values.
TEST_F(DemandCurveTest, OnePointGives500EqualSamples) {
  doc->time[0] = 0.0f;
  doc->BuildDemandCurve();
  EXPECT_DOUBLE_EQ(doc->TotalTimeMinutes(), 0.0);
  ASSERT_EQ(doc->demand.count, 500);
  for (int j = 0; j < 500; ++j) {
    ASSERT_FLOAT_EQ(doc->demand.temperature[j], 10.0f) << j;
    ASSERT_FLOAT_EQ(doc->demand.humidity[j], 40.0f) << j;
    ASSERT_FLOAT_EQ(doc->demand.vibration[j], 1.0f) << j;
    ASSERT_FLOAT_EQ(doc->demand.time[j], 0.0f) << j;
    ASSERT_EQ(doc->demand.segment[j], 0);
  }
}

// A single point's own time counts as a hold, so the 500 samples spread over 7 minutes at a
// constant 10.
TEST_F(DemandCurveTest, OnePointWithHoldHasTotalOfItsHold) {
  doc->time[0] = 7.0f;
  doc->BuildDemandCurve();
  EXPECT_DOUBLE_EQ(doc->totalMinutes, 7.0);
  EXPECT_EQ(doc->demand.count, 500);
  EXPECT_FLOAT_EQ(doc->demand.time[499], 7.0f);
  EXPECT_FLOAT_EQ(doc->demand.temperature[250], 10.0f);
}

// At 30 samples a minute, 100 minutes give 3000 samples. The ramp runs from 0 to 100 over 100
// minutes, so each sample's temperature equals its time.
TEST_F(DemandCurveTest, RampInterpolatesLinearlyAndSampleCountFollowsTotal) {
  doc->pointCount = 2;
  doc->temperature[0] = 0.0f;
  doc->temperature[1] = 100.0f;
  doc->time[1] = 100.0f;   // 100 min -> 3000 samples
  doc->BuildDemandCurve();
  ASSERT_EQ(doc->demand.count, 3000);
  for (int j : {0, 1, 1500, 2998}) {
    const float t = doc->demand.time[j];
    EXPECT_NEAR(doc->demand.temperature[j], t, 1e-3) << j;
    EXPECT_EQ(doc->demand.segment[j], 1);
    EXPECT_FLOAT_EQ(doc->demand.segmentEnd[j], 100.0f);
  }
  // The last sample lies on the segment's end, past the walk: it holds the sample before.
  EXPECT_FLOAT_EQ(doc->demand.temperature[2999], doc->demand.temperature[2998]);
}

// 5000 minutes would ask for 150000 samples and are cut to 29490, while 1 minute would ask for 30
// and is raised to the 500 floor.
TEST_F(DemandCurveTest, SampleCountIsClamped) {
  doc->pointCount = 2;
  doc->time[1] = 5000.0f;   // 150000 samples asked
  doc->BuildDemandCurve();
  EXPECT_EQ(doc->demand.count, 29490);
  doc->time[1] = 1.0f;
  doc->BuildDemandCurve();
  EXPECT_EQ(doc->demand.count, 500);
}

// Segments 1 and 2, ending and starting at the off point, must carry the off marker rather than a
// blend. The last sample is left out of the check.
TEST_F(DemandCurveTest, OffEndIsNeverInterpolated) {
  doc->pointCount = 3;
  doc->temperature[0] = 20.0f;
  doc->temperature[1] = kOffMarker;
  doc->temperature[2] = 30.0f;
  doc->time[1] = 10.0f;
  doc->time[2] = 10.0f;
  doc->BuildDemandCurve();
  for (int j = 0; j < doc->demand.count - 1; ++j) {
    const bool inFirst = doc->demand.segment[j] == 1;
    if (inFirst || doc->demand.segment[j] == 2) {
      ASSERT_FLOAT_EQ(doc->demand.temperature[j], kOffMarker) << j;
    }
  }
}

// A LOOP point at k repeats the block loopFrom..k-1; counts 0 and 1 run it once.
struct LoopCase {
  // The loop count at point 3 and the profile total that count must give.
  unsigned loopCount;
  double total;
};

class LoopTest : public ChamberFixture, public ::testing::WithParamInterface<LoopCase> {};

// Segments 1 and 2 take 10 and 5 minutes, and the loop at point 3 goes back to point 1. So count 3
// gives 3 x 15 = 45 minutes, and the zero-time loop point adds nothing.
TEST_P(LoopTest, LoopCountSetsPasses) {
  doc->pointCount = 4;
  for (int k = 0; k < 4; ++k) doc->temperature[k] = 10.0f * k;
  doc->time[0] = 0.0f;
  doc->time[1] = 10.0f;
  doc->time[2] = 5.0f;
  doc->time[3] = 0.0f;
  doc->kind[3] = kLoop;
  doc->loopFrom[3] = 1;
  doc->loopCount[3] = GetParam().loopCount;
  doc->BuildDemandCurve();
  EXPECT_DOUBLE_EQ(doc->TotalTimeMinutes(), GetParam().total);
  // The demand walks the same blocks: the last sample sits at the end of the total.
  EXPECT_FLOAT_EQ(doc->demand.segmentEnd[doc->demand.count - 1], GetParam().total);
}

INSTANTIATE_TEST_SUITE_P(Counts, LoopTest,
                         ::testing::Values(LoopCase{0, 15.0}, LoopCase{1, 15.0}, LoopCase{3, 45.0}));

// The times set for segments 1 and 2 and a zero-time loop point give a plain total of 3. Loop
// targets at or past the loop point, or negative, leave it unchanged.
TEST_F(DemandCurveTest, LoopBeyondThePointsIsIgnored) {
  MakeProfile(*doc, 4);
  doc->kind[3] = kLoop;
  doc->time[3] = 0.0f;
  doc->loopCount[3] = 5;
  for (int target : {4, 199, -3}) {
    doc->loopFrom[3] = target;
    doc->BuildDemandCurve();
    EXPECT_DOUBLE_EQ(doc->TotalTimeMinutes(), 3.0) << target;
  }
}

// Two passes of a 60-minute ramp give 120 minutes and 3600 samples. Sample 2700 lies at 90
// minutes, halfway up the second ramp, so at 30 degrees.
TEST_F(DemandCurveTest, RepeatDoublesTheTotalWithAContinuousTimeBase) {
  doc->pointCount = 2;
  doc->temperature[0] = 0.0f;
  doc->temperature[1] = 60.0f;
  doc->time[1] = 60.0f;
  doc->repeatCount = 2;
  doc->BuildDemandCurve();
  EXPECT_DOUBLE_EQ(doc->totalMinutes, 120.0);
  ASSERT_EQ(doc->demand.count, 3600);
  // The second pass ramps again from point 0 with segment ends in the second hour.
  const int j = 2700;   // 90 minutes
  EXPECT_NEAR(doc->demand.time[j], 90.0f, 0.05f);
  EXPECT_NEAR(doc->demand.temperature[j], 30.0f, 0.1f);
  EXPECT_FLOAT_EQ(doc->demand.segmentEnd[j], 120.0f);
}

// The test expects marker 2, the START VIB point, on segment 3's samples and -1 elsewhere. The
// final sample, in segment 5, is not checked.
TEST_F(DemandCurveTest, VibrationMarkersFollowStartAndStop) {
  MakeProfile(*doc, 6);
  doc->kind[2] = kStartVib;
  doc->kind[4] = kStopVib;
  doc->BuildDemandCurve();
  // START VIB and STOP VIB add no time.
  for (int j = 0; j < doc->demand.count; ++j) {
    const int seg = doc->demand.segment[j];
    const int want = seg == 3 ? 2 : -1;
    if (seg != 5 || j < doc->demand.count - 1) {
      ASSERT_EQ(doc->demand.marker[j], want) << j;
    }
  }
}

// Both loops take the full 32-bit count and nest, 3 back to 1 inside 5 back to 0, with 1000
// repeats on top.
TEST_F(DemandCurveTest, HugeLoopCountsStillEnd) {
  MakeProfile(*doc, 6);
  for (int k : {3, 5}) {
    doc->kind[k] = kLoop;
    doc->loopFrom[k] = k == 3 ? 1 : 0;
    doc->loopCount[k] = 0xFFFFFFFFu;
  }
  doc->repeatCount = 1000;
  doc->BuildDemandCurve();   // ends thanks to the walk budget
  EXPECT_GT(doc->demand.count, 0);
}

// Growing by 600 samples from the last one adds 60 minutes of time and holds the last temperature.
TEST_F(DemandCurveTest, SetDemandCountGrowsFromCurrentSampleAndThins) {
  MakeProfile(*doc, 3);
  const int d = doc->demand.count;
  doc->currentSample = d - 1;
  doc->SetDemandCount(d + 600);
  EXPECT_EQ(doc->demand.count, d + 600);
  EXPECT_NEAR(doc->demand.time[d + 599], doc->demand.time[d - 1] + 60.0f, 0.01f);
  EXPECT_FLOAT_EQ(doc->demand.temperature[d + 10], doc->demand.temperature[d - 1]);

  // From a full array, growing first thins it: sample 32000 becomes 16000 and 16383 remain before
  // the 600 are added. Samples 1 and 16382 show that kept sample i holds old time 2i.
  doc->demand.count = kMaxSamples;
  for (int i = 0; i < kMaxSamples; ++i) doc->demand.time[i] = static_cast<float>(i);
  doc->currentSample = 32000;
  doc->SetDemandCount(kMaxSamples + 600);
  EXPECT_EQ(doc->currentSample, 16000);
  EXPECT_EQ(doc->demand.count, 16383 + 600);
  EXPECT_FLOAT_EQ(doc->demand.time[1], 2.0f);
  EXPECT_FLOAT_EQ(doc->demand.time[16382], 32764.0f);
}

}  // namespace
}  // namespace kelvora::chamber::testing
