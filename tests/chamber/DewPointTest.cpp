#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RunFixture.h"
#include "chamber/DewPoint.h"

namespace kelvora::chamber::testing {
namespace {

TEST(DewPoint, MagnusValuesAndTheOffMarker) {
  EXPECT_NEAR(DewPoint(20.0f, 50.0f), 9.25f, 0.01f);
  EXPECT_NEAR(DewPoint(20.0f, 100.0f), 20.0f, 0.001f);   // saturated air is at its dew point
  EXPECT_NEAR(DewPoint(-10.0f, 80.0f), -12.78f, 0.01f);
  // 0 % is taken as 0.000001 %: very dry, but a number.
  const float dry = DewPoint(20.0f, 0.0f);
  EXPECT_TRUE(std::isfinite(dry));
  EXPECT_LT(dry, -100.0f);
  EXPECT_EQ(DewPoint(-299.9f, 50.0f), -299.9f);
  EXPECT_EQ(DewPoint(20.0f, -299.9f), -299.9f);
}

TEST(DewPoint, IndicatorFollowsTheThresholdAndIsOffInModeZero) {
  // DewPoint(20, 50) = 9.25: with an offset of 11 the threshold is 20.25, above 20.
  struct Case {
    DewMode mode;
    float offset;
    bool on;
  };
  const Case cases[] = {
      {DewMode::Off, 11.0f, false}, {DewMode::Warn, 11.0f, true}, {DewMode::Hold, 11.0f, true},
      {DewMode::Raise, 11.0f, true}, {DewMode::Warn, 10.0f, false},
      {DewMode::Warn, 20.0f - 9.2549f, false},   // about at the threshold: not below it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DewIndicatorOn({c.mode, c.offset, 5}, 20.0f, 50.0f), c.on)
        << static_cast<int>(c.mode) << " " << c.offset;
  }
}

// A chamber at 20 degrees and 50 % whose dew point plus offset (20.25) is above it.
class DewRulesTest : public RunFixture {
 protected:
  DewRulesTest() : check(DewPointSettings{}) {}

  void UseMode(DewMode mode, float offset = 11.0f) {
    check = DewPointCheck({mode, offset, 5});
    hooks.dewPoint = &check;
    hooks.display = &display;
    MakeEngine();
  }

  struct Display : RunDisplay {
    void ShowDewWarning(bool on) override { shown.push_back(on); }
    std::vector<bool> shown;
  };

  DewPointCheck check;
  Display display;
};

TEST_F(DewRulesTest, HoldAddsToAGuaranteedSoakHoldInTheSamePoll) {
  // A G.SOAK at 60 with the chamber at 20 holds by dt; the dew hold adds dt again.
  SetProfile({{0, 60}, {30, 60, kGuaranteedSoak}});
  UseMode(DewMode::Hold);
  SetTemperature(20.0f);
  driver.humidityPV = 50.0f;
  engine->StartButton();
  RunFor(10);
  EXPECT_NEAR(doc->totalMinutes, 30.0 + 2 * 10.0, 0.05);
}

TEST_F(DewRulesTest, HoldAloneMovesTheTestByTheTimeTooCloseToTheDewPoint) {
  SetProfile({{0, 20}, {30, 20}});
  UseMode(DewMode::Hold);
  SetTemperature(20.0f);
  driver.humidityPV = 50.0f;
  engine->StartButton();
  RunFor(5);
  driver.humidityPV = 10.0f;   // dry air: far from the dew point
  RunFor(5);
  EXPECT_NEAR(doc->totalMinutes, 35.0, 0.05);
}

TEST_F(DewRulesTest, WarnModeAndADriverWithoutHumidityLeaveTheTimelineAlone) {
  SetProfile({{0, 20}, {30, 20}});
  for (bool humidity : {true, false}) {
    UseMode(humidity ? DewMode::Warn : DewMode::Hold);
    driver.hasHumidity = humidity ? 1 : 0;
    SetTemperature(20.0f);
    driver.humidityPV = 50.0f;
    engine->RunCommand(RunCommandType::StartFromBeginning);
    RunFor(5);
    EXPECT_NEAR(doc->totalMinutes, 30.0, 1e-6) << humidity;
    EXPECT_EQ(engine->dewWarning(), humidity) << humidity;
    engine->RunCommand(RunCommandType::Stop);
  }
}

TEST_F(DewRulesTest, IndicatorIsRedrawnOnlyWhenItChangesAndWorksWhileStopped) {
  SetProfile({{0, 20}, {30, 20}});
  UseMode(DewMode::Warn);
  SetTemperature(20.0f);
  driver.humidityPV = 50.0f;
  RunFor(1);
  EXPECT_TRUE(engine->dewWarning());
  driver.humidityPV = 10.0f;
  RunFor(1);
  EXPECT_FALSE(engine->dewWarning());
  driver.humidityPV = 50.0f;
  RunFor(1);
  EXPECT_EQ(display.shown, (std::vector<bool>{true, false, true}));
}

TEST_F(DewRulesTest, PausesOfThirtyMinutesOrMoreAndNoTimeDoNotHold) {
  SetProfile({{0, 20}, {30, 20}});
  const DewPointSettings hold{DewMode::Hold, 11.0f, 5};
  struct Case {
    float dt;
    double added;
  };
  for (const Case c : {Case{0.0f, 0.0}, Case{-1.0f, 0.0}, Case{30.0f, 0.0}, Case{29.5f, 29.5}, Case{0.5f, 0.5}}) {
    doc->BuildDemandCurve();
    doc->totalMinutes = 30.0;
    doc->currentSample = 10;
    doc->previousElapsed = 1.0f;
    doc->elapsedMinutes = 1.0f + c.dt;
    const float before = doc->demand.time[10];
    ApplyDewPointRules(*doc, hold, 20.0f, 50.0f);
    EXPECT_NEAR(doc->totalMinutes, 30.0 + c.added, 1e-4) << c.dt;
    EXPECT_NEAR(doc->demand.time[10], before + c.added, 1e-4) << c.dt;
    // The rules do nothing with the off marker for either reading.
    ApplyDewPointRules(*doc, hold, -299.9f, 50.0f);
    ApplyDewPointRules(*doc, hold, 20.0f, -299.9f);
    EXPECT_NEAR(doc->totalMinutes, 30.0 + c.added, 1e-4) << c.dt;
  }
}

TEST_F(DewRulesTest, RaiseLiftsTheDemandAheadToTheThresholdAndRejoinsAtTheLookAheadEnd) {
  // A 60-minute soak at 10 degrees: 1800 samples about 2 s apart, so a look-ahead of
  // 5 s ends between the second and the third sample ahead.
  SetProfile({{0, 10}, {60, 10}});
  const DewPointSettings raise{DewMode::Raise, 5.0f, 5};
  const int s = 100;
  doc->currentSample = s;
  doc->previousElapsed = doc->demand.time[s] - 0.01f;
  doc->elapsedMinutes = doc->demand.time[s];
  const float threshold = DewPoint(10.0f, 90.0f) + 5.0f;
  ApplyDewPointRules(*doc, raise, 10.0f, 90.0f);

  const float slope = (10.0f - threshold) / 3.0f;
  EXPECT_FLOAT_EQ(doc->demand.temperature[s - 1], 10.0f);
  EXPECT_FLOAT_EQ(doc->demand.temperature[s], threshold);
  EXPECT_FLOAT_EQ(doc->demand.temperature[s + 1], threshold + slope);
  EXPECT_FLOAT_EQ(doc->demand.temperature[s + 2], threshold + 2 * slope);
  EXPECT_FLOAT_EQ(doc->demand.temperature[s + 3], 10.0f);
  EXPECT_NEAR(doc->totalMinutes, 60.0, 1e-6);   // the timeline is not held

  // A demand already above the line is left as it is, and so is all after it.
  doc->demand.temperature[s] = 50.0f;
  doc->demand.temperature[s + 1] = 10.0f;
  ApplyDewPointRules(*doc, raise, 10.0f, 90.0f);
  EXPECT_FLOAT_EQ(doc->demand.temperature[s], 50.0f);
  EXPECT_FLOAT_EQ(doc->demand.temperature[s + 1], 10.0f);
}

TEST_F(DewRulesTest, RaiseAtTheLastSampleStaysInsideTheCurve) {
  SetProfile({{0, 10}, {60, 10}});
  const int last = doc->demand.count - 1;
  doc->demand.temperature[last + 1] = -1000.0f;   // beyond the curve: must not be read or written
  doc->currentSample = last - 1;
  doc->previousElapsed = 59.9f;
  doc->elapsedMinutes = 60.0f;
  ApplyDewPointRules(*doc, {DewMode::Raise, 5.0f, 100}, 10.0f, 90.0f);
  const float threshold = DewPoint(10.0f, 90.0f) + 5.0f;
  EXPECT_FLOAT_EQ(doc->demand.temperature[last - 1], threshold);
  EXPECT_FLOAT_EQ(doc->demand.temperature[last], 10.0f);
  EXPECT_FLOAT_EQ(doc->demand.temperature[last + 1], -1000.0f);

  doc->currentSample = last;
  ApplyDewPointRules(*doc, {DewMode::Raise, 5.0f, 100}, 10.0f, 90.0f);
  EXPECT_FLOAT_EQ(doc->demand.temperature[last], threshold);
  EXPECT_FLOAT_EQ(doc->demand.temperature[last + 1], -1000.0f);
}

TEST_F(DewRulesTest, RaiseModeInTheRunLiftsTheSetPoint) {
  SetProfile({{0, 10}, {30, 10}});
  UseMode(DewMode::Raise, 5.0f);
  SetTemperature(10.0f);
  driver.humidityPV = 90.0f;
  engine->StartButton();
  RunFor(1);
  const float threshold = DewPoint(10.0f, 90.0f) + 5.0f;
  EXPECT_GT(engine->currentTempSP(), 10.5f);
  EXPECT_LE(engine->currentTempSP(), threshold + 1e-3f);
  EXPECT_NEAR(doc->totalMinutes, 30.0, 1e-6);
}

}  // namespace
}  // namespace kelvora::chamber::testing
