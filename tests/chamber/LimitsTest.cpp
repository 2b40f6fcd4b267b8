/*
 * Tests the limit checks of a chamber document: which reading outside which limit gives which stop
 * code and text, what is checked while running and while stopped, which violation wins when
 * several occur, how the edition changes vibration checks, and how the limits page clamps and
 * stores values. LimitsTest builds a baseline document on ChamberFixture, and each case pushes one
 * reading out of it. LimitStopTest puts a DocumentLimitCheck into the run engine's hooks before
 * MakeEngine, so the same checks run in the engine's tick. There a violation stops the test, ends
 * an active schedule step, turns the set point off and saves a data file that names the limit.
 */
#include <gtest/gtest.h>

#include <string>

#include "RunFixture.h"
#include "chamber/Limits.h"
#include "chamber/StopCodes.h"

namespace kelvora::chamber::testing {
namespace {

// A document with in-use product and air channels, four vibration channels and every
// reading well inside tight limits; each case pushes one reading out.
class LimitsTest : public ChamberFixture {
 protected:
  // Baseline runs in the constructor so every test starts with all readings inside their limits.
  LimitsTest() { Baseline(*doc); }

  // Static so the table-driven test can apply it again before each case. Temperature channels 0 to
  // 2 and vibration channels 0 and 3 are in use; readings on the other channels are ignored by the
  // in-use checks, as the not-in-use cases show.
  static void Baseline(CChamberDoc& d) {
    d.tempInUse.fill(0);
    d.tempInUse[0] = d.tempInUse[1] = d.tempInUse[2] = 1;
    d.vibInUse.fill(0);
    d.vibInUse[0] = d.vibInUse[3] = 1;
    d.tempLowLimit = -40.0f;
    d.tempHighLimit = 100.0f;
    d.humidityHighLimit = 95.0f;
    d.vibHighLimit = 10.0f;
    d.lastTemp.fill(20.0f);
    d.lastHumidity.fill(50.0f);
    d.lastVibRms.fill(1.0f);
    d.lastVibController = 1.0f;
  }

  // Returns the text exactly as StopCodeText gives it, so the expected strings below must keep
  // their doubled spaces.
  std::string TextOf(int code) { return StopCodeText(code); }
};

// CheckLimits takes the document, true for a running chamber, and edition 0, which checks
// vibration like edition 4. In these cases the codes step by one per channel index: product (index
// 0) high is 0x271F, air (index 1) is 0x2720 and channel 3 (index 2) is 0x2721.
TEST_F(LimitsTest, EachReadingOutsideItsLimitGivesItsOwnCodeWhileRunning) {
  struct Case {
    const char* what;
    void (*set)(CChamberDoc&);
    int code;
    const char* text;
  };
  const Case cases[] = {
      {"product high", [](CChamberDoc& d) { d.lastTemp[0] = 100.1f; }, 0x271F, "Product Temp Exceeded High Limit"},
      {"channel 3 high", [](CChamberDoc& d) { d.lastTemp[2] = 150.0f; }, 0x2721, "Channel 3 Temp  Exceeded High Limit"},
      {"product low", [](CChamberDoc& d) { d.lastTemp[0] = -40.5f; }, 0x272F, "Product Temp Below Low Limit"},
      {"channel 3 low", [](CChamberDoc& d) { d.lastTemp[2] = -41.0f; }, 0x2731, "Channel 3 Temp  Below Low Limit"},
      {"vibration channel 4", [](CChamberDoc& d) { d.lastVibRms[3] = 10.5f; }, 0x2711,
       "Channel 4 Vibration Exceeded High Limit"},
      {"vibration controller", [](CChamberDoc& d) { d.lastVibController = 11.0f; }, 0x271E,
       "Vibration Controller PV Exceeded High Limit"},
      {"humidity channel 1", [](CChamberDoc& d) { d.lastHumidity[0] = 96.0f; }, 0x2741, "Humidity  Exceeded High Limit"},
      // Every humidity channel counts, in use or not, under the one code.
      {"humidity channel 8", [](CChamberDoc& d) { d.lastHumidity[7] = 96.0f; }, 0x2741, "Humidity  Exceeded High Limit"},
      // Readings of channels not in use are not limits' business.
      {"temperature not in use", [](CChamberDoc& d) { d.lastTemp[5] = 500.0f; }, 0, nullptr},
      {"vibration not in use", [](CChamberDoc& d) { d.lastVibRms[1] = 500.0f; }, 0, nullptr},
      // A reading equal to its limit is inside it.
      {"product at high", [](CChamberDoc& d) { d.lastTemp[0] = 100.0f; }, 0, nullptr},
      {"product at low", [](CChamberDoc& d) { d.lastTemp[0] = -40.0f; }, 0, nullptr},
      {"humidity at high", [](CChamberDoc& d) { d.lastHumidity[3] = 95.0f; }, 0, nullptr},
      {"vibration at high", [](CChamberDoc& d) { d.lastVibRms[0] = 10.0f; }, 0, nullptr},
  };
  for (const Case& c : cases) {
    // The reset is needed because the previous case's out-of-limit reading would otherwise still
    // be there and could win by check order.
    Baseline(*doc);
    c.set(*doc);
    const int code = CheckLimits(*doc, true, 0);
    EXPECT_EQ(code, c.code) << c.what;
    // Rows that expect 0 carry no text, so the text and the limit-code check run only for
    // violating rows.
    if (c.text) {
      EXPECT_EQ(TextOf(code), c.text) << c.what;
      EXPECT_TRUE(IsLimitStopCode(code)) << c.what;
    }
  }
}

// controlLoop 1 exempts the air channel (index 1) from both its high and its low limit; with 0,
// the same 500 or -300 reading gives the air codes. The low half passes false, so the low check
// also runs while stopped.
TEST_F(LimitsTest, AirChannelIsExemptInCascadedOnly) {
  doc->lastTemp[1] = 500.0f;
  doc->controlLoop = 1;   // "Cascaded"
  EXPECT_EQ(CheckLimits(*doc, true, 0), 0);
  doc->controlLoop = 0;   // "Single Loop"
  EXPECT_EQ(CheckLimits(*doc, true, 0), 0x2720);
  EXPECT_EQ(TextOf(0x2720), "Air Temp Exceeded High Limit");

  doc->lastTemp[1] = -300.0f;
  doc->controlLoop = 1;
  EXPECT_EQ(CheckLimits(*doc, false, 0), 0);
  doc->controlLoop = 0;
  EXPECT_EQ(CheckLimits(*doc, false, 0), 0x2730);
  EXPECT_EQ(TextOf(0x2730), "Air Temp Below Low Limit");
}

// With false, only the low temperature limit applies: product at 150, humidity at 99 and the
// vibration controller at 50 all pass, and only channel 3 at -50 is reported.
TEST_F(LimitsTest, OnlyTheLowTemperatureLimitIsCheckedWhileStopped) {
  doc->lastTemp[0] = 150.0f;
  doc->lastHumidity[0] = 99.0f;
  doc->lastVibController = 50.0f;
  EXPECT_EQ(CheckLimits(*doc, false, 0), 0);
  doc->lastTemp[2] = -50.0f;
  EXPECT_EQ(CheckLimits(*doc, false, 0), 0x2731);
}

TEST_F(LimitsTest, FirstViolationInCheckOrderWins) {
  // Low temperature, then vibration, then high temperature, then humidity.
  doc->lastHumidity[0] = 99.0f;
  EXPECT_EQ(CheckLimits(*doc, true, 0), 0x2741);
  doc->lastTemp[2] = 101.0f;
  EXPECT_EQ(CheckLimits(*doc, true, 0), 0x2721);
  doc->lastTemp[0] = 101.0f;   // a lower channel number comes first
  EXPECT_EQ(CheckLimits(*doc, true, 0), 0x271F);
  // Once a vibration reading is out, it beats every high-temperature and humidity violation; a
  // channel RMS reading (0x2711) also beats the controller reading (0x271E).
  doc->lastVibController = 11.0f;
  EXPECT_EQ(CheckLimits(*doc, true, 0), 0x271E);
  doc->lastVibRms[3] = 11.0f;
  EXPECT_EQ(CheckLimits(*doc, true, 0), 0x2711);
  // A low temperature beats everything, vibration included.
  doc->lastTemp[2] = -41.0f;
  EXPECT_EQ(CheckLimits(*doc, true, 0), 0x2731);
}

// Vibration channel 0 at 50 gives 0x270E in editions 4 and 0 and nothing in edition 3.
TEST_F(LimitsTest, EditionThreeChecksNoVibrationEditionFourDoes) {
  doc->lastVibRms[0] = 50.0f;
  doc->lastVibController = 50.0f;
  EXPECT_EQ(CheckLimits(*doc, true, 3), 0);
  EXPECT_EQ(CheckLimits(*doc, true, 4), 0x270E);
  EXPECT_EQ(CheckLimits(*doc, true, 0), 0x270E);
  doc->lastTemp[0] = 120.0f;   // the other limits still hold in edition 3
  EXPECT_EQ(CheckLimits(*doc, true, 3), 0x271F);
}

// The -20000 and 12345 inputs are clamped to -9999.9 and 9999.9. The return value and the
// document's modified flag both report whether any field changed.
TEST_F(LimitsTest, LimitsPageClampsAndKeepsNoVibrationLimitInEditionsThreeAndFour) {
  doc->SetModified(false);
  EXPECT_TRUE(ApplyLimitsPage(*doc, {-20000.0f, 12345.0f, 90.0f, 25.0f}, 0));
  EXPECT_FLOAT_EQ(doc->tempLowLimit, -9999.9f);
  EXPECT_FLOAT_EQ(doc->tempHighLimit, 9999.9f);
  EXPECT_FLOAT_EQ(doc->humidityHighLimit, 90.0f);
  EXPECT_FLOAT_EQ(doc->vibHighLimit, 25.0f);
  EXPECT_TRUE(doc->IsModified());

  // The same values again change nothing and leave the document unmodified.
  doc->SetModified(false);
  EXPECT_FALSE(ApplyLimitsPage(*doc, {-9999.9f, 9999.9f, 90.0f, 25.0f}, 0));
  EXPECT_FALSE(doc->IsModified());

  // In editions 3 and 4 the vibration limit is set to 9999.9 whatever is typed (5 here), and this
  // counts as a change from 25.
  for (int edition : {3, 4}) {
    doc->vibHighLimit = 25.0f;
    EXPECT_TRUE(ApplyLimitsPage(*doc, {-9999.9f, 9999.9f, 90.0f, 5.0f}, edition));
    EXPECT_FLOAT_EQ(doc->vibHighLimit, 9999.9f) << edition;
  }
}

// ---- in the run engine's tick ----

class LimitStopTest : public RunFixture {
 protected:
  // The check must be in hooks before MakeEngine builds the engine; edition 0 keeps the vibration
  // checks on.
  LimitStopTest() : limits(*doc, 0) {
    hooks.limits = &limits;
    MakeEngine();
  }
  DocumentLimitCheck limits;
};

TEST_F(LimitStopTest, ProductAboveHighLimitStopsTheTestAndItsDataFileNamesTheLimit) {
  SetProfile({{0, 20}, {30, 60}});
  doc->tempHighLimit = 30.0f;
  SetTemperature(20.0f);
  engine->StartButton();
  schedule.active = true;   // a schedule step; the limit stop ends it
  RunFor(2);
  ASSERT_EQ(engine->runState(), RunState::Running);
  driver.tempPV[0] = 30.5f;   // the product passes its limit; the air is exempt anyway
  // The engine's tick finds the violation. The stop records the code and text on the document,
  // clears schedule.active, turns the temperature set point off and writes exactly one data file.
  RunUntilStopped(1);
  EXPECT_EQ(engine->runState(), RunState::Stopped);
  EXPECT_EQ(doc->stopCode, 0x271F);
  EXPECT_EQ(doc->stopText, "Product Temp Exceeded High Limit");
  EXPECT_FALSE(schedule.active);
  EXPECT_TRUE(IsOff(engine->currentTempSP()));

  const auto files = DataFiles();
  ASSERT_EQ(files.size(), 1u);
  auto saved = MakeDoc();
  ASSERT_TRUE(saved->OpenFile((dataFolder / files[0]).string(), false));
  EXPECT_EQ(saved->stopText, "Product Temp Exceeded High Limit");
}

TEST_F(LimitStopTest, LimitAtTheEndOfTheTestRecordsTheLimitNotTheEnd) {
  // The profile lasts one minute. The limit is crossed at 0.99 minutes, and the run is then let
  // past its end; the recorded code is still the limit's, not the end of the test.
  SetProfile({{0, 20}, {1, 20}});
  doc->tempHighLimit = 30.0f;
  SetTemperature(20.0f);
  engine->StartButton();
  RunFor(0.99);
  ASSERT_EQ(engine->runState(), RunState::Running);
  driver.tempPV[0] = 31.0f;
  engine->OnControllerPoll();
  RunUntilStopped(0.1);
  EXPECT_EQ(doc->stopCode, 0x271F);
}

TEST_F(LimitStopTest, StoppedChamberBelowItsLowLimitShowsTheLowLimitAtEveryTick) {
  SetProfile({{0, 20}, {30, 20}});
  doc->tempLowLimit = 0.0f;
  SetTemperature(-5.0f);
  // No StartButton here, so the engine is stopped; one poll takes the -5 reading, and the low
  // limit of 0 is recorded within the first tick.
  engine->OnControllerPoll();
  RunFor(0.1);
  EXPECT_EQ(doc->stopCode, 0x272F);
  EXPECT_EQ(doc->stopText, "Product Temp Below Low Limit");
  // Another stop code is overwritten at the next tick while the reading stays low.
  RecordStopCode(*doc, stopcode::kStopButtonPressed);
  // While the reading stays low, each tick writes the low-limit stop again over any other recorded
  // code.
  RunFor(0.1);
  EXPECT_EQ(doc->stopText, "Product Temp Below Low Limit");
  EXPECT_TRUE(IsOff(engine->currentTempSP()));
  EXPECT_TRUE(DataFiles().empty());   // a stop while stopped saves nothing

  // A start stops again at the first tick.
  engine->StartButton();
  RunFor(0.1);
  EXPECT_EQ(engine->runState(), RunState::Stopped);
  EXPECT_EQ(doc->stopCode, 0x272F);
}

}  // namespace
}  // namespace kelvora::chamber::testing
