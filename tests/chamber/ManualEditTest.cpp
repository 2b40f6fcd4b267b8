/*
 * Exercises the manual edit of a running or stopped chamber: reading target texts, rewriting the
 * demand curve from the current sample toward a target at a rate, capping and storing rates, the
 * dew point check, growing the curve, replacing events, and the measurement device check made
 * before the edit form opens. ApplyManualEdit takes the engine, a ManualEditRequest, the
 * ManualEditSettings, the fixture's prompt and an IniFile. It changes only the demand curve, never
 * the profile, so BuildDemandCurve undoes an edit. Accepted rates go into both the settings and
 * the "Manual Edit" section of the ini file; a refused edit writes neither.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "RunFixture.h"
#include "chamber/ManualEdit.h"
#include "chamber/StopCodes.h"
#include "platform/IniFile.h"

namespace kelvora::chamber::testing {
namespace {

// A 30-minute soak at 20 degrees and 50 %, the chamber at 20 degrees and 50 %.
class ManualEditTest : public RunFixture {
 protected:
  // The profile, readings and vibration flag set here are what Request() mirrors, so an unedited
  // request asks for no change.
  ManualEditTest() : ini(folder / "chamber.ini") {
    SetProfile({{0, 20}, {30, 20}});
    SetTemperature(20.0f);
    driver.humidityPV = 50.0f;
    driver.hasVibration = 1;
  }

  // Running makes the current sample and set points come from the curve. The ASSERT only returns
  // from this helper, not from the calling test.
  void StartAndRun(double minutes) {
    engine->StartButton();
    RunFor(minutes);
    ASSERT_EQ(engine->runState(), RunState::Running);
  }

  // Each quantity holds a target text, a flag and a rate text; with the flag false, Apply leaves
  // that quantity's demand alone. Events are copied from the engine, so they also stay unchanged
  // unless a test sets them.
  ManualEditRequest Request() {
    ManualEditRequest r;
    r.temperature = {"20.0", false, "0.0"};
    r.humidity = {"50.0", false, "0.0"};
    r.vibration = {"1.00", false, "0.0"};
    r.events = engine->currentEvents();
    return r;
  }

  ManualEditResult Apply(const ManualEditRequest& r) {
    return ApplyManualEdit(*engine, r, editSettings, prompt, ini);
  }

  // Minutes from the current sample to sample i.
  float MinutesAhead(int i) const { return doc->demand.time[i] - doc->demand.time[doc->currentSample]; }

  platform::IniFile ini;
  ManualEditSettings editSettings;
};

TEST_F(ManualEditTest, TargetTexts) {
  struct Case {
    const char* text;
    float value;
  };
  // Any text beginning with OFF, in any case, gives the off marker -299.9. Numbers are clamped to
  // 9999.9 and -9999.9. Text that does not start with a number, the empty string included, gives
  // 0, and a number followed by OFF is read as the number.
  const Case cases[] = {{"OFF", -299.9f},   {"off", -299.9f},     {"Off 25", -299.9f}, {"12.5", 12.5f},
                        {" 7", 7.0f},       {"1e9", 9999.9f},     {"-20000", -9999.9f}, {"abc", 0.0f},
                        {"", 0.0f},         {"25OFF", 25.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(ParseManualTarget(c.text), c.value) << c.text;
}

TEST_F(ManualEditTest, OffWithRateZeroTurnsEveryRemainingSampleOffAtOnce) {
  StartAndRun(5);
  const int s = doc->currentSample;
  ManualEditRequest r = Request();
  // Rate 0 jumps to the target at once: every temperature sample from s to the end is off, while s
  // - 1 keeps 20.
  r.temperature = {"OFF", true, "0"};
  EXPECT_TRUE(Apply(r).accepted);
  EXPECT_FLOAT_EQ(doc->demand.temperature[s - 1], 20.0f);
  for (int i = s; i < doc->demand.count; ++i) ASSERT_TRUE(IsOff(doc->demand.temperature[i])) << i;
  // The other quantities were not touched.
  EXPECT_FLOAT_EQ(doc->demand.humidity[s + 10], 50.0f);
  // The profile is not changed: rebuilding the curve undoes the edit.
  doc->BuildDemandCurve();
  EXPECT_FLOAT_EQ(doc->demand.temperature[s + 10], 20.0f);
}

TEST_F(ManualEditTest, RampsFromTheCurrentSetPointAtTheRateAndHoldsAtTheTarget) {
  StartAndRun(5);
  const int s = doc->currentSample;
  const float g = engine->currentTempSP();
  ManualEditRequest r = Request();
  r.temperature = {"30", true, "2"};
  Apply(r);
  // Starting from set point g at 2 per minute, each sample i is g plus 2 times the minutes ahead;
  // 10 units take 5 minutes, so s + 149 is still on the ramp, and s + 200 and the last sample hold
  // 30. Apply leaves the engine's set point at g.
  for (int i : {s, s + 30, s + 120, s + 149}) {
    EXPECT_NEAR(doc->demand.temperature[i], g + 2.0f * MinutesAhead(i), 1e-3f) << i;
  }
  EXPECT_FLOAT_EQ(doc->demand.temperature[s + 200], 30.0f);
  EXPECT_FLOAT_EQ(doc->demand.temperature[doc->demand.count - 1], 30.0f);
  EXPECT_FLOAT_EQ(engine->currentTempSP(), g);

  // Down, at a rate typed negative: the direction comes from the target.
  r.temperature = {"10", true, "-4"};
  Apply(r);
  EXPECT_NEAR(doc->demand.temperature[s + 60], g - 4.0f * MinutesAhead(s + 60), 1e-3f);
  EXPECT_FLOAT_EQ(doc->demand.temperature[doc->demand.count - 1], 10.0f);
}

TEST_F(ManualEditTest, RatesBelowOneUnitAMinuteAreAppliedAsOne) {
  StartAndRun(5);
  const int s = doc->currentSample;
  ManualEditRequest r = Request();
  r.humidity = {"60", true, "0.5"};
  Apply(r);
  // A rate of 0.5 is used as 1 per minute, so at s + 150 the humidity is 50 plus the minutes
  // ahead, and by s + 400 it holds at 60.
  EXPECT_NEAR(doc->demand.humidity[s + 150], 50.0f + MinutesAhead(s + 150), 1e-3f);
  EXPECT_FLOAT_EQ(doc->demand.humidity[s + 400], 60.0f);
  // The rate itself is kept as typed.
  EXPECT_DOUBLE_EQ(editSettings.humidityRate, 0.5);
  EXPECT_EQ(ini.GetString("Manual Edit", "HumidityRate", ""), "0.5");
}

TEST_F(ManualEditTest, RateAboveItsLimitIsReducedShownAndRemembered) {
  editSettings.temperatureRateLimit = 2.0;
  editSettings.vibrationRate = 3.0;
  StartAndRun(1);
  ManualEditRequest r = Request();
  // The typed 5 is over the limit of 2.0, so it is cut to 2.0, shown as "2.0" and stored. A
  // vibration rate equal to the one in use is not written to the ini file, and the cut brings up
  // no prompt.
  r.temperature.rate = "5";
  r.vibration.rate = "3.0";   // the rate in use: not written again
  r.humidity.rate = "7";      // no limit for humidity
  const ManualEditResult result = Apply(r);
  EXPECT_TRUE(result.accepted);
  EXPECT_EQ(result.temperatureRate, "2.0");
  EXPECT_EQ(result.humidityRate, "7");
  EXPECT_EQ(result.vibrationRate, "3.0");
  EXPECT_DOUBLE_EQ(editSettings.temperatureRate, 2.0);
  EXPECT_DOUBLE_EQ(editSettings.humidityRate, 7.0);
  EXPECT_EQ(ini.GetString("Manual Edit", "TemperatureRate", ""), "2.0");
  EXPECT_EQ(ini.GetString("Manual Edit", "HumidityRate", ""), "7");
  EXPECT_FALSE(ini.Find("Manual Edit", "VibrationRate"));
  EXPECT_TRUE(prompt.messages.empty());

  // The reduced rate is the one the ramp uses.
  const int s = doc->currentSample;
  // A later edit that types 5 again ramps at the stored 2 per minute.
  r.temperature = {"40", true, "5"};
  Apply(r);
  EXPECT_NEAR(doc->demand.temperature[s + 60], engine->currentTempSP() + 2.0f * MinutesAhead(s + 60), 1e-3f);
}

TEST_F(ManualEditTest, TooCloseToTheDewPointIsRefusedInHoldAndRaiseAndWarnedInWarn) {
  StartAndRun(1);
  const int s = doc->currentSample;
  // 20 degrees at 95 %: dew point about 19.2, with an offset of 2 above 20.
  struct Case {
    DewMode mode;
    bool message;
    bool accepted;
  };
  // Hold and Raise refuse the edit with an "Error" message, Warn shows the message but accepts the
  // edit, and Off checks nothing.
  for (const Case c : {Case{DewMode::Hold, true, false}, Case{DewMode::Raise, true, false},
                       Case{DewMode::Warn, true, true}, Case{DewMode::Off, false, true}}) {
    prompt.messages.clear();
    // Rebuilding the profile each round resets the humidity demand to 50, so a 95 accepted in an
    // earlier case cannot carry into the next one.
    SetProfile({{0, 20}, {30, 20}});
    editSettings.dew = {c.mode, 2.0f, 5};
    ManualEditRequest r = Request();
    r.temperature = {"20", true, "0"};
    r.humidity = {"95", true, "9"};
    const ManualEditResult result = Apply(r);
    EXPECT_EQ(result.accepted, c.accepted) << static_cast<int>(c.mode);
    ASSERT_EQ(prompt.messages.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(prompt.messages[0].text, "This temperature and humidity combination is too close to the dew point");
      EXPECT_EQ(prompt.messages[0].caption, "Error");
    }
    EXPECT_FLOAT_EQ(doc->demand.humidity[s + 400], c.accepted ? 95.0f : 50.0f);
    // A refused edit takes no rate either.
    EXPECT_EQ(ini.Find("Manual Edit", "HumidityRate").has_value(), c.accepted);
    // Removing the key and zeroing the rate keep the next case's ini check independent of this
    // one.
    ini.DeleteKey("Manual Edit", "HumidityRate");
    editSettings.humidityRate = 0.0;
  }

  // "OFF" anywhere in either text skips the check.
  prompt.messages.clear();
  editSettings.dew = {DewMode::Hold, 2.0f, 5};
  ManualEditRequest r = Request();
  r.temperature = {"20", false, "0"};
  r.humidity = {"95 off", false, "0"};
  EXPECT_TRUE(Apply(r).accepted);
  EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(ManualEditTest, WhileStoppedTheCurveGrowsUntilTheRampArrivesEitherWay) {
  // Stopped: the set points are off, so the temperature starts from the reading.
  engine->OnControllerPoll();
  ASSERT_TRUE(IsOff(engine->currentTempSP()));
  doc->controlLoop = 0;   // "Single Loop": the air controls
  driver.tempPV[1] = 25.0f;
  engine->OnControllerPoll();
  // Up by 100 at a unit a minute, then down by 315: both longer than the curve.
  for (const char* target : {"125", "-290"}) {
    // From 25 at 1 per minute, 100 units up or 315 down both outlast the curve, so Apply adds
    // samples in whole blocks of 600 until the ramp reaches the target, and the last sample holds
    // it.
    const int before = doc->demand.count;
    ManualEditRequest r = Request();
    r.temperature = {target, true, "1"};
    Apply(r);
    const float v = ParseManualTarget(target);
    EXPECT_GT(doc->demand.count, before) << target;
    EXPECT_EQ((doc->demand.count - before) % 600, 0) << target;
    EXPECT_FLOAT_EQ(doc->demand.temperature[doc->demand.count - 1], v) << target;
    const float sign = v > 25.0f ? 1.0f : -1.0f;
    EXPECT_NEAR(doc->demand.temperature[1200], 25.0f + sign * MinutesAhead(1200), 1e-2f) << target;
  }
  // In the stopped case, Apply sets the temperature set point to the reading the ramp started
  // from.
  EXPECT_FLOAT_EQ(engine->currentTempSP(), 25.0f);
  // The next poll takes the set point from the edited curve.
  engine->OnControllerPoll();
  EXPECT_FALSE(IsOff(engine->currentTempSP()));
  EXPECT_FLOAT_EQ(engine->currentTempSP(), doc->demand.temperature[doc->currentSample]);
}

TEST_F(ManualEditTest, AHumidityThatIsOffStartsFromItsReading) {
  // A poll while stopped leaves the humidity set point off, so the ramp starts from the 50 %
  // reading and the set point becomes 50.
  engine->OnControllerPoll();
  ASSERT_TRUE(IsOff(engine->currentHumiditySP()));
  const int s = doc->currentSample;
  ManualEditRequest r = Request();
  r.humidity = {"80", true, "2"};
  Apply(r);
  EXPECT_FLOAT_EQ(doc->demand.humidity[s], 50.0f);
  EXPECT_NEAR(doc->demand.humidity[s + 30], 50.0f + 2.0f * MinutesAhead(s + 30), 1e-3f);
  EXPECT_FLOAT_EQ(engine->currentHumiditySP(), 50.0f);
}

TEST_F(ManualEditTest, EventsReplaceTheDemandEventsFromTheCurrentSample) {
  // The events are set in the profile and the curve is rebuilt, so the demand before the edit
  // carries 0x3.
  doc->events[0] = doc->events[1] = 0x3;
  doc->BuildDemandCurve();
  StartAndRun(2);
  const int s = doc->currentSample;
  ManualEditRequest r = Request();
  // From s to the end, the demand events become 0x14 and the engine's current events change at
  // once; s - 1 keeps 0x3.
  r.events = 0x14;
  Apply(r);
  EXPECT_EQ(doc->demand.events[s - 1], 0x3);
  EXPECT_EQ(doc->demand.events[s], 0x14);
  EXPECT_EQ(doc->demand.events[doc->demand.count - 1], 0x14);
  EXPECT_EQ(engine->currentEvents(), 0x14);
  // Unchanged targets leave their demand alone.
  EXPECT_FLOAT_EQ(doc->demand.temperature[s + 5], 20.0f);
}

// Stub measurement bar whose CanAcquire result the test switches; resets counts calls to
// ResetErrorCounters.
class FailingMeasurement : public MeasurementBar {
 public:
  bool CanAcquire() override { return ok; }
  void ResetErrorCounters() override { ++resets; }
  void ResetAcquisitionCounters() override {}
  bool ok = true;
  int resets = 0;
};

TEST_F(ManualEditTest, MeasurementDeviceCheckComesBeforeTheDialog) {
  FailingMeasurement bar;
  hooks.measurement = &bar;
  MakeEngine();
  editSettings.temperatureRate = 1.5;
  StartAndRun(1);
  // With a working device, BeginManualEdit returns a form filled from the current set point, the
  // stored rate 1.5, the humidity and vibration enabled flags and the driver's event count.
  const auto form = BeginManualEdit(*engine, editSettings);
  ASSERT_TRUE(form);
  EXPECT_EQ(form->initial.temperature.target, "20.0");
  EXPECT_EQ(form->initial.temperature.rate, "1.5");
  EXPECT_TRUE(form->humidityEnabled);
  EXPECT_TRUE(form->vibrationEnabled);
  EXPECT_EQ(form->eventCount, driver.eventCount.load());

  // When the device cannot acquire, no form is returned, and the run stops with kDeviceNotReady,
  // ending the schedule step and saving one data file.
  bar.ok = false;
  schedule.active = true;
  EXPECT_FALSE(BeginManualEdit(*engine, editSettings));
  EXPECT_EQ(engine->runState(), RunState::Stopped);
  EXPECT_FALSE(schedule.active);
  EXPECT_EQ(doc->stopCode, stopcode::kDeviceNotReady);
  EXPECT_EQ(doc->stopText, "Error reading vibration data");
  // The stop's data file names why it stopped.
  const auto files = DataFiles();
  ASSERT_EQ(files.size(), 1u);
  auto saved = MakeDoc();
  ASSERT_TRUE(saved->OpenFile((dataFolder / files[0]).string(), false));
  EXPECT_EQ(saved->stopText, "Error reading vibration data");
}

}  // namespace
}  // namespace kelvora::chamber::testing
