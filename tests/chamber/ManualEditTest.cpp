#include <gtest/gtest.h>

#include "chamber/ChamberDoc.h"
#include "chamber/ManualEdit.h"

namespace kelvora::chamber {
namespace {

TEST(DewPointTest, MagnusValues) {
  EXPECT_NEAR(DewPoint(20.0f, 50.0f), 9.25f, 0.02f);
  EXPECT_LT(DewPoint(20.0f, 0.0f), -100.0f);   // 0 % is taken as 0.000001 %
  EXPECT_EQ(DewPoint(kOffMarker, 50.0f), kOffMarker);
  EXPECT_EQ(DewPoint(20.0f, kOffMarker), kOffMarker);
}

TEST(ManualTargetTest, OffNumbersAndClamping) {
  EXPECT_EQ(ManualTarget("off"), kOffMarker);
  EXPECT_EQ(ManualTarget(" OFF now"), kOffMarker);
  EXPECT_FLOAT_EQ(ManualTarget("42.5"), 42.5f);
  EXPECT_FLOAT_EQ(ManualTarget("123456"), 9999.9f);
  EXPECT_FLOAT_EQ(ManualTarget("-123456"), -9999.9f);
}

class ManualEditTest : public ::testing::Test {
 protected:
  ManualEditTest() {
    doc = CreateChamberDoc(ChamberDocContext{});
    // Ten samples a minute apart, all at 20 °C / 50 % RH.
    doc->demand.count = 10;
    for (int i = 0; i < 10; ++i) {
      doc->demand.time[i] = static_cast<float>(i);
      doc->demand.temperature[i] = 20.0f;
      doc->demand.humidity[i] = 50.0f;
      doc->demand.vibration[i] = kOffMarker;
      doc->demand.events[i] = 0;
    }
    doc->currentSample = 2;
  }
  std::unique_ptr<CChamberDoc> doc;
};

TEST_F(ManualEditTest, RampsAtTheRateFromTheCurrentSampleAndHoldsTheTarget) {
  ManualEditRequest request;
  request.changed[0] = true;
  request.targets[0] = "25";
  request.rates[0] = 2.0;
  request.events = 5;
  ApplyManualEdit(*doc, {20.0f, 50.0f, kOffMarker}, request);
  const float expected[] = {20, 20, 20, 22, 24, 25, 25, 25, 25, 25};
  for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(doc->demand.temperature[i], expected[i]) << i;
  EXPECT_FLOAT_EQ(doc->demand.humidity[5], 50.0f);   // not changed
  EXPECT_EQ(doc->demand.events[1], 0);
  EXPECT_EQ(doc->demand.events[2], 5);
}

TEST_F(ManualEditTest, OffAtRateZeroSwitchesEveryRemainingSampleOffAtOnce) {
  ManualEditRequest request;
  request.changed[0] = true;
  request.targets[0] = "OFF";
  ApplyManualEdit(*doc, {20.0f, 50.0f, kOffMarker}, request);
  // The current sample keeps where the chamber is; every later one is off.
  EXPECT_FLOAT_EQ(doc->demand.temperature[2], 20.0f);
  for (int i = 3; i < 10; ++i) EXPECT_FLOAT_EQ(doc->demand.temperature[i], kOffMarker) << i;
}

TEST_F(ManualEditTest, ARateBelowOneIsOneUnitPerMinuteDownwardsToo) {
  ManualEditRequest request;
  request.changed[1] = true;
  request.targets[1] = "47";
  request.rates[1] = 0.5;
  ApplyManualEdit(*doc, {20.0f, 50.0f, kOffMarker}, request);
  const float expected[] = {50, 50, 50, 49, 48, 47, 47, 47, 47, 47};
  for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(doc->demand.humidity[i], expected[i]) << i;
}

}  // namespace
}  // namespace kelvora::chamber
