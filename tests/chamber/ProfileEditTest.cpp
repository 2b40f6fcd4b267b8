// Row operations, cell edits, segment text, profile copy and unit changes.
#include "ChamberFixture.h"

namespace kelvora::chamber::testing {
namespace {

using ProfileEditTest = ChamberFixture;

TEST_F(ProfileEditTest, InsertMovesEveryPerPointFieldWithItsPoint) {
  // In the profile used here, point k has temperature 20 + k, pidSet k and vibTestName "test"
  // followed by k.
  MakeProfile(*doc, 4);
  doc->kind[2] = kStartVib;
  ASSERT_TRUE(doc->InsertPoint(0));
  ASSERT_EQ(doc->pointCount, 5);
  // Old point 2 is now point 3, with all of its values.
  EXPECT_FLOAT_EQ(doc->temperature[3], 22.0f);
  EXPECT_FLOAT_EQ(doc->deviation[3], 4.0f);
  EXPECT_EQ(doc->pidSet[3], 2);
  EXPECT_EQ(doc->kind[3], kStartVib);
  EXPECT_EQ(FixedText(doc->vibTestName[3]), "test2");
  // The new point copies point 0 and sits halfway between its neighbours.
  EXPECT_FLOAT_EQ(doc->temperature[1], 20.5f);
  EXPECT_FLOAT_EQ(doc->humidity[1], 40.5f);
  EXPECT_FLOAT_EQ(doc->vibration[1], 1.25f);
  EXPECT_FLOAT_EQ(doc->time[1], doc->time[0]);
  EXPECT_EQ(doc->pidSet[1], 0);
  EXPECT_TRUE(doc->IsModified());
}

TEST_F(ProfileEditTest, InsertAfterTheLastRowCopiesItExactly) {
  MakeProfile(*doc, 3);
  // No point follows the last row, so there is no halfway value and every field is copied.
  ASSERT_TRUE(doc->InsertPoint(2));
  EXPECT_EQ(doc->pointCount, 4);
  EXPECT_FLOAT_EQ(doc->temperature[3], doc->temperature[2]);
  EXPECT_FLOAT_EQ(doc->time[3], doc->time[2]);
  EXPECT_EQ(FixedText(doc->vibTestName[3]), "test2");
}

TEST_F(ProfileEditTest, InsertBesideAnOffPointKeepsTheCopyInsteadOfAHalfwayValue) {
  MakeProfile(*doc, 3);
  doc->temperature[1] = kOffMarker;
  ASSERT_TRUE(doc->InsertPoint(0));
  // With the next temperature off, the halfway value would be meaningless, so temperature keeps
  // point 0's 20 while humidity still takes 40.5.
  EXPECT_FLOAT_EQ(doc->temperature[1], 20.0f);
  EXPECT_FLOAT_EQ(doc->humidity[1], 40.5f);
}

TEST_F(ProfileEditTest, InsertAndDeleteRefuseAtTheirLimits) {
  MakeProfile(*doc, 2);
  // A two-point profile forms a single segment, so the delete is refused.
  EXPECT_FALSE(doc->DeletePoint(1));
  doc->pointCount = kMaxPoints;
  EXPECT_FALSE(doc->InsertPoint(5));
  EXPECT_EQ(doc->pointCount, kMaxPoints);
  // Each refusal leaves one topmost "Notice" message, in the order the calls were made.
  ASSERT_EQ(prompt.messages.size(), 2u);
  EXPECT_EQ(prompt.messages[0].text, "This is the only segment, you may not delete it");
  EXPECT_EQ(prompt.messages[1].text, "Already have the maximum number of segments allowed");
  for (const auto& m : prompt.messages) {
    EXPECT_EQ(m.caption, "Notice");
    EXPECT_TRUE(m.topmost);
  }
}

TEST_F(ProfileEditTest, DeleteMovesEveryFieldDownAndClearsTheFreedRow) {
  MakeProfile(*doc, 4);
  doc->currentPoint = 3;
  ASSERT_TRUE(doc->DeletePoint(1));
  ASSERT_EQ(doc->pointCount, 3);
  EXPECT_FLOAT_EQ(doc->temperature[1], 22.0f);
  EXPECT_FLOAT_EQ(doc->deviation[1], 4.0f);
  EXPECT_EQ(doc->pidSet[1], 2);
  EXPECT_EQ(FixedText(doc->vibTestName[1]), "test2");
  // The row freed at the old end is zeroed, so it carries no stale data if a later insert reuses
  // it.
  EXPECT_FLOAT_EQ(doc->temperature[3], 0.0f);
  EXPECT_FLOAT_EQ(doc->deviation[3], 0.0f);
  EXPECT_EQ(doc->pidSet[3], 0);
  EXPECT_EQ(FixedText(doc->vibTestName[3]), "");
  // The current point, 3, no longer exists, so it ends at 2, the last remaining point.
  EXPECT_EQ(doc->currentPoint, 2);
}

TEST_F(ProfileEditTest, CellTextAndRateColumns) {
  MakeProfile(*doc, 3);
  ASSERT_TRUE(doc->SetPointText(PointField::Temperature, 1, "off"));
  EXPECT_FLOAT_EQ(doc->temperature[1], kOffMarker);
  // "off" is matched regardless of case and surrounding spaces.
  ASSERT_TRUE(doc->SetPointText(PointField::Humidity, 1, " OFF "));
  EXPECT_FLOAT_EQ(doc->humidity[1], kOffMarker);
  ASSERT_TRUE(doc->SetPointText(PointField::Temperature, 2, "-40.5"));
  EXPECT_FLOAT_EQ(doc->temperature[2], -40.5f);
  ASSERT_TRUE(doc->SetPointText(PointField::Temperature, 1, "60"));
  // 60 -> -40.5 at 2 degrees per minute: 50.25 minutes.
  ASSERT_TRUE(doc->SetSegmentRate(RateQuantity::Temperature, 2, 2.0f));
  EXPECT_FLOAT_EQ(doc->time[2], 50.25f);
  // A zero rate cannot give a time and is refused, as is a rate for a segment whose start value is
  // off.
  EXPECT_FALSE(doc->SetSegmentRate(RateQuantity::Temperature, 2, 0.0f));
  EXPECT_FALSE(doc->SetSegmentRate(RateQuantity::Humidity, 1, 1.0f)) << "off start";
  // Each accepted edit keeps totalMinutes equal to a fresh sum of the times.
  EXPECT_DOUBLE_EQ(doc->totalMinutes, doc->TotalTimeMinutes());
}

TEST_F(ProfileEditTest, SegmentText) {
  MakeProfile(*doc, 3);
  doc->time[1] = 90.0f;
  doc->time[2] = 30.5f;
  // Start and end are running totals of the point times: 90 minutes gives 01:30:00, plus 30.5
  // gives 02:00:30.
  EXPECT_EQ(doc->SegmentText(2), "01:30:00 TO 02:00:30  21\xB0" "C TO  22\xB0" "C  2G TO  2G");
  doc->kind[2] = kLoop;
  EXPECT_EQ(doc->SegmentText(2), "LOOP");
}

TEST_F(ProfileEditTest, CopyProfileFromTakesEveryField) {
  MakeProfile(*doc, 5);
  doc->profileText2 = "copied";
  auto other = MakeDoc();
  other->currentPoint = 150;
  ASSERT_TRUE(other->CopyProfileFrom(*doc));
  // Only the ChamberProfile base parts are compared, so editor state such as currentPoint is
  // checked separately.
  EXPECT_TRUE(static_cast<const ChamberProfile&>(*other) == static_cast<const ChamberProfile&>(*doc));
  // A current point of 150 lies beyond the copied five points, so it is moved to 4, the last one.
  EXPECT_EQ(other->currentPoint, 4);
  EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(ProfileEditTest, ConvertUnitsCelsiusToFahrenheitAndBack) {
  MakeProfile(*doc, 4);
  doc->temperature[1] = kOffMarker;
  doc->humidity[2] = kOffMarker;
  doc->temperature[2] = 100.0f;
  doc->deviation[2] = 10.0f;
  doc->BuildDemandCurve();
  doc->recordCount = 1;
  doc->recordTemp[0][0] = 0.0f;
  doc->recordTemp[0][1] = kOffMarker;
  int last = 0;   // a sample of the last segment, ramping between real values
  while (doc->demand.segment[last] != 3) ++last;
  last += 5;
  const float demandBefore = doc->demand.temperature[last];
  // These factors turn Celsius into Fahrenheit: 100 becomes 212 and 20 becomes 68.
  config::UnitFactors celsius = doc->context().units;
  config::UnitFactors fahrenheit = celsius;
  fahrenheit.temperature = 0.5555555555555556;
  fahrenheit.temperatureOffset = 17.77777777777778;

  doc->ConvertUnits(celsius, fahrenheit);
  EXPECT_NEAR(doc->temperature[2], 212.0f, 1e-3);
  EXPECT_NEAR(doc->temperature[0], 68.0f, 1e-3);
  EXPECT_FLOAT_EQ(doc->temperature[1], kOffMarker) << "off stays off";
  EXPECT_FLOAT_EQ(doc->humidity[2], kOffMarker);
  // A deviation is a span, so it is only scaled, 10 becoming 18, without the offset.
  EXPECT_NEAR(doc->deviation[2], 18.0f, 1e-4);
  EXPECT_NEAR(doc->recordTemp[0][0], 32.0f, 1e-4);
  EXPECT_FLOAT_EQ(doc->recordTemp[0][1], kOffMarker);
  // The demand curve is converted in place rather than rebuilt, so its samples follow the same
  // formula.
  EXPECT_NEAR(doc->demand.temperature[last], demandBefore * 1.8f + 32.0f, 1e-3);
  EXPECT_FLOAT_EQ(doc->demand.temperature[0], kOffMarker);
  EXPECT_FLOAT_EQ(doc->humidityHighLimit, 100.0f) << "not converted";

  // Converting back with the factors swapped restores the original values, and off markers stay
  // off.
  doc->ConvertUnits(fahrenheit, celsius);
  EXPECT_NEAR(doc->temperature[2], 100.0f, 1e-3);
  EXPECT_FLOAT_EQ(doc->temperature[1], kOffMarker);
}

TEST_F(ProfileEditTest, ConvertUnitsKelvinAndAcceleration) {
  MakeProfile(*doc, 2);
  doc->vibration[1] = 1.0f;
  doc->lastVelocity[0] = 1.0f;
  config::UnitFactors base = doc->context().units;
  config::UnitFactors other = base;
  // Only the offset changes for Kelvin, so 20 becomes 293.15 with no scaling.
  other.temperatureOffset = 273.15;
  other.acceleration = 0.101971621298;   // m/s²
  other.velocity = 0.03937007874;        // mm/s
  doc->ConvertUnits(base, other);
  EXPECT_NEAR(doc->temperature[0], 293.15f, 1e-3);
  // 1 g becomes 9.80665 m/s² and a velocity of 1 becomes 25.4 mm/s.
  EXPECT_NEAR(doc->vibration[1], 9.80665f, 1e-4);
  EXPECT_NEAR(doc->lastVelocity[0], 25.4f, 1e-4);
  // No factor changed: nothing moves.
  doc->ConvertUnits(other, other);
  EXPECT_NEAR(doc->temperature[0], 293.15f, 1e-3);
}

}  // namespace
}  // namespace kelvora::chamber::testing
