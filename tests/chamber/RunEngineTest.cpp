/*
 * Tests drive RunEngine through RunFixture. The virtual clock moves in 100 ms ticks with a
 * controller poll every fifth tick. The test sets process values on the driver and reads back the
 * requests the engine writes. Checks cover document fields (elapsed and total minutes, stop code
 * and text, records), prompt messages and saved data files. Hooks for start offset, limits,
 * measurement device and schedule, and some settings, are changed before calling MakeEngine again,
 * so that the rebuilt engine uses them. LiveTestRules covers closing the application and suspend.
 */
#include <gtest/gtest.h>

#include <optional>

#include "RunFixture.h"
#include "chamber/LiveTest.h"
#include "chamber/StopCodes.h"
#include "support/TempFolder.h"

namespace kelvora::chamber::testing {
namespace {

class RunEngineTest : public RunFixture {};

// For each of these last-run values, StartButton begins at zero without calling askStartOffset.
// Each start sets the file counter to 1 and the stop code to kStarting.
TEST_F(RunEngineTest, StartOfferingContinueWithNoLastRunStartsFromZeroWithoutAsking) {
  SetProfile({{0, 20}, {30, 20}});
  int asked = 0;
  hooks.askStartOffset = [&](std::int64_t) -> std::optional<std::int64_t> {
    ++asked;
    return 600;
  };
  MakeEngine();
  for (std::int64_t last : {0, 1, 30 * 60, 5000 * 60}) {   // none, 1 s, at and beyond the end
    engine->SetLastRunSeconds(last);
    engine->StartButton();
    EXPECT_EQ(engine->runState(), RunState::Running) << last;
    EXPECT_EQ(doc->elapsedMinutes, 0.0f) << last;
    EXPECT_EQ(doc->fileCounter, 1);
    EXPECT_EQ(doc->stopCode, stopcode::kStarting);
    EXPECT_EQ(doc->stopText, "Starting");
    // Each iteration ends stopped, so the next StartButton begins from the Stopped state.
    engine->RunCommand(RunCommandType::Stop);
  }
  EXPECT_EQ(asked, 0);
}

// After a 10-minute run, StartOfferingContinue passes the last run time, about 600 s, to
// askStartOffset. A nullopt answer leaves the engine stopped. An answer of 300 resumes at 300 / 60
// = 5.0 minutes, drops records later than 5 minutes and moves the demand sample to time 5.
TEST_F(RunEngineTest, ContinueOffersTheLastRunTimeAndDropsLaterRecords) {
  SetProfile({{0, 20}, {30, 20}});
  std::vector<std::int64_t> offered;
  std::optional<std::int64_t> answer = 300;
  hooks.askStartOffset = [&](std::int64_t last) {
    offered.push_back(last);
    return answer;
  };
  MakeEngine();
  SetTemperature(20);
  engine->RunCommand(RunCommandType::StartFromBeginning);
  RunFor(10);
  engine->RunCommand(RunCommandType::Stop);
  const std::int64_t last = engine->lastRunSeconds();
  EXPECT_NEAR(static_cast<double>(last), 600.0, 1.0);
  const int recordsBefore = doc->recordCount;
  // With at most one record a second, 600 s gives at most about 601 records; more than 500 shows
  // that recording ran the whole time.
  EXPECT_GT(recordsBefore, 500);   // at most one a second

  answer = std::nullopt;   // Cancel ends the start
  engine->RunCommand(RunCommandType::StartOfferingContinue);
  EXPECT_EQ(engine->runState(), RunState::Stopped);

  answer = 300;
  engine->RunCommand(RunCommandType::StartOfferingContinue);
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(offered[0], last);
  EXPECT_EQ(engine->runState(), RunState::Running);
  EXPECT_FLOAT_EQ(doc->elapsedMinutes, 5.0f);
  EXPECT_LT(doc->recordCount, recordsBefore);
  EXPECT_LE(doc->recordTime[doc->recordCount - 1], 5.0f);
  // The tolerance of 0.05 minutes is 3 seconds of demand time.
  EXPECT_NEAR(doc->demand.time[doc->currentSample], 5.0f, 0.05f);

  // Continue without asking takes the last run time as it is.
  RunFor(1);
  engine->RunCommand(RunCommandType::Stop);
  // Run(true) continues from lastRunSeconds without calling the hook, so offered stays at 2. The
  // run last stopped at about 5 + 1 = 6 minutes, so elapsed resumes near 6.
  engine->Run(true);
  EXPECT_EQ(offered.size(), 2u);
  EXPECT_NEAR(doc->elapsedMinutes, 6.0f, 0.02f);
}

// While the temperature is outside the window for the first 10 minutes, the guaranteed soak holds,
// so the 30-minute segment ends at 40 minutes. totalMinutes grows to match elapsed.
TEST_F(RunEngineTest, GuaranteedSoakOutsideTheWindowForTenMinutesEndsTenMinutesLater) {
  SetProfile({{0, 20}, {30, 20, kGuaranteedSoak}});
  SetTemperature(100);   // far outside the 5-degree window
  engine->StartButton();
  RunFor(10);
  SetTemperature(20);
  RunUntilStopped(60);
  EXPECT_EQ(engine->runState(), RunState::Stopped);
  EXPECT_EQ(doc->stopText, "End of Timed Test");
  EXPECT_NEAR(doc->elapsedMinutes, 40.0, 0.05);
  EXPECT_NEAR(doc->totalMinutes, 40.0, 0.05);
}

// After one minute outside the window, the total is 60 + 1 = 61. A 31-minute jump of the clock
// followed by one timer call and one poll must not add 31 held minutes, and ordinary polls
// afterwards hold again.
TEST_F(RunEngineTest, PauseOfMoreThanThirtyMinutesDoesNotHold) {
  SetProfile({{0, 20}, {60, 20, kGuaranteedSoak}});
  SetTemperature(100);
  engine->StartButton();
  RunFor(1);
  const double held = doc->totalMinutes;
  EXPECT_NEAR(held, 61.0, 0.05);
  clock.Advance(31min);   // the program stalled
  engine->OnControlTimer(400);
  engine->OnControllerPoll();
  EXPECT_DOUBLE_EQ(doc->totalMinutes, held);
  RunFor(0.5);            // ordinary polls hold again
  EXPECT_GT(doc->totalMinutes, held);
}

// At 2 minutes into segment 1, AdvanceSegment jumps to segment 2's start. totalMinutes stays at 20
// and the test still ends at elapsed 20, so the skipped time is not taken off the end.
TEST_F(RunEngineTest, AdvanceDropsTheRestOfTheSegmentButNotTheEnd) {
  SetProfile({{0, 20}, {10, 30}, {10, 40}});
  SetTemperature(25);
  engine->StartButton();
  RunFor(2);
  EXPECT_EQ(doc->currentSegment, 1);
  engine->AdvanceSegment();
  RunFor(0.1);
  EXPECT_EQ(doc->currentSegment, 2);
  EXPECT_DOUBLE_EQ(doc->totalMinutes, 20.0);
  // Segment 2 ramps 10 degrees in 10 minutes, so 0.1 minute later the set point is about 30.1,
  // within the 0.2 tolerance.
  EXPECT_NEAR(engine->currentTempSP(), 30.0f, 0.2f);   // the second segment starts now
  RunUntilStopped(30);
  EXPECT_EQ(doc->stopText, "End of Timed Test");
  EXPECT_NEAR(doc->elapsedMinutes, 20.0, 0.01);
}

// A kShort segment is cut while the temperature is inside the window, so within a minute the total
// drops below 0 + 10 + 10 = 20 and the test ends before 19.
TEST_F(RunEngineTest, ShortSegmentInsideTheWindowIsCut) {
  SetProfile({{0, 20}, {10, 20, kShort}, {10, 30}});
  SetTemperature(20);
  engine->StartButton();
  RunFor(1);
  EXPECT_LT(doc->totalMinutes, 19.0);
  RunUntilStopped(30);
  EXPECT_EQ(doc->stopText, "End of Timed Test");
  EXPECT_LT(doc->elapsedMinutes, 19.0f);
}

// Returns whatever check gives and 0 when check is unset; tests set check to return a nonzero code
// to simulate a tripped limit.
struct FakeLimits : LimitCheck {
  std::function<int(int)> check;
  int CheckLimits(int runState) override { return check ? check(runState) : 0; }
};

TEST_F(RunEngineTest, LimitAtTheEndTickWinsOverEndOfTimedTest) {
  SetProfile({{0, 20}, {2, 20}});
  FakeLimits limits;
  // The code comes back only for run state 2 once elapsed reaches total, which is the same tick on
  // which the timed test would end.
  limits.check = [this](int runState) {
    return runState == 2 && doc->elapsedMinutes >= doc->totalMinutes ? 0x271F : 0;
  };
  hooks.limits = &limits;
  MakeEngine();
  schedule.active = true;
  engine->StartButton();
  // Set again after StartButton so that the schedule is active when the limit fires; EndSchedule
  // then clears both flags instead of StepFinished setting stepDone.
  schedule.active = true;   // a schedule started this test
  RunUntilStopped(5);
  EXPECT_EQ(doc->stopCode, 0x271F);
  EXPECT_EQ(doc->stopText, "Product Temp Exceeded High Limit");
  EXPECT_FALSE(schedule.active);
  EXPECT_FALSE(schedule.stepDone);
}

// A normal end calls StepFinished on the schedule.
TEST_F(RunEngineTest, EndOfTestSetsTheScheduleStepDone) {
  SetProfile({{0, 20}, {1, 20}});
  engine->StartButton();
  schedule.active = true;
  RunUntilStopped(3);
  EXPECT_EQ(doc->stopCode, stopcode::kEndOfTimedTest);
  EXPECT_TRUE(schedule.stepDone);
}

// Every stop that saves the data file names its own reason in that file.
TEST_F(RunEngineTest, TheFileSavedByAStopCarriesItsStopText) {
  struct Case {
    const char* name;
    std::function<void()> stop;
    const char* text;
  };
  FakeLimits limits;
  hooks.limits = &limits;
  MakeEngine();
  const Case cases[] = {
      {"end", [this] { RunUntilStopped(5); }, "End of Timed Test"},
      {"button", [this] { engine->StopButton(); }, "Stop Button Pressed"},
      {"limit",
       [this, &limits] {
         // The next poll, at most 0.5 s away, sees the limit and stops the run.
         limits.check = [](int) { return 0x2720; };
         RunFor(0.1);
         // Cleared so that later runs do not trip the limit.
         limits.check = nullptr;
       },
       "Air Temp Exceeded High Limit"},
  };
  SetProfile({{0, 20}, {2, 20}});
  for (const auto& c : cases) {
    // Each case starts with an empty data folder, so exactly one file belongs to it.
    for (const auto& f : DataFiles()) std::filesystem::remove(dataFolder / f);
    engine->RunCommand(RunCommandType::StartFromBeginning);
    RunFor(0.2);
    c.stop();
    ASSERT_EQ(engine->runState(), RunState::Stopped) << c.name;
    const auto files = DataFiles();
    ASSERT_EQ(files.size(), 1u) << c.name;
    const std::string bytes = test::ReadBytes(dataFolder / files[0]);
    EXPECT_NE(bytes.find(c.text), std::string::npos) << c.name;
    // By 0.2 minutes the status has become Running Test, so its absence shows that the file was
    // written after the stop text was recorded.
    EXPECT_EQ(bytes.find("Running Test"), std::string::npos) << c.name;
  }
}

// A shown 68 becomes 68 x 5/9 - 160/9 = 20 for the controller. Readings convert back: 20 becomes
// 68 and 30 becomes (30 + 160/9) x 9/5 = 86. Humidity uses a factor of 0.5, so a reading of 20
// shows as 40 and a set point of 50 is sent as 25.
TEST_F(RunEngineTest, PollTurnsDemandIntoRequestsInControllerUnits) {
  // Fahrenheit shown, Celsius in the controller: base = shown x 5/9 - 160/9.
  config::UnitFactors units;
  units.temperature = 5.0 / 9.0;
  units.temperatureOffset = 160.0 / 9.0;
  units.humidity = 0.5;
  doc = MakeDoc(units);
  doc->documentMode = 0;
  doc->dataFolder = dataFolder.string();
  // The engine is rebuilt because the previous one was made with the old document.
  MakeEngine();
  SetProfile({{0, 68}, {10, 68}});
  doc->controlLoop = 0;
  driver.tempPV[0] = 20.0f;
  driver.tempPV[1] = 30.0f;
  driver.humidityPV = 20.0f;
  engine->StartButton();
  RunFor(0.5);
  EXPECT_NEAR(doc->lastTemp[0], 68.0f, 1e-3);
  EXPECT_NEAR(doc->lastTemp[1], 86.0f, 1e-3);
  EXPECT_NEAR(doc->lastHumidity[0], 40.0f, 1e-4);
  EXPECT_NEAR(driver.tempSPRequest.load(), 20.0f, 1e-3);
  EXPECT_NEAR(driver.humiditySPRequest.load(), 25.0f, 1e-4);
  EXPECT_EQ(driver.tempOffRequest[0].load(), 0);
  EXPECT_EQ(driver.controlModeRequest.load(), 1);   // single loop: control on the air
  // The poll sets this event so the driver sends the requests.
  EXPECT_TRUE(driver.pollEvent.IsSet());
}

// An off demand of -299.9 turns off both temperature channels, while humidity stays on and events
// 0x0F are sent. After Stop, humidity and vibration are off and events drop to those in auxMask.
TEST_F(RunEngineTest, OffDemandAndStopSendOffRequests) {
  SetProfile({{0, -299.9f}, {10, -299.9f}});
  doc->events[0] = doc->events[1] = 0x0F;
  // The events are written after SetProfile built the curve, so the curve is built again to carry
  // them.
  doc->BuildDemandCurve();
  settings.auxMask = 0x03;
  MakeEngine();
  engine->StartButton();
  RunFor(0.5);
  EXPECT_EQ(driver.tempOffRequest[0].load(), 1);
  EXPECT_EQ(driver.tempOffRequest[1].load(), 1);
  EXPECT_EQ(driver.humidityOffRequest.load(), 0);
  EXPECT_EQ(driver.eventsRequest.load(), 0x0F);
  engine->StopButton();
  RunFor(0.5);
  EXPECT_EQ(driver.humidityOffRequest.load(), 1);
  EXPECT_EQ(driver.vibrationOffRequest.load(), 1);
  EXPECT_EQ(driver.eventsRequest.load(), 0x03);   // the events of the aux mask stay on
  EXPECT_EQ(driver.clearEventsRequest.load(), 0);
}

TEST_F(RunEngineTest, SetPointsNeverLieBetweenOffAndARealValue) {
  // 20, then off for two minutes, then 20 again: every poll sends either off or 20.
  SetProfile({{0, 20}, {1, 20}, {2, -299.9f}, {3, -299.9f}, {4, 20}, {5, 20}});
  MakeEngine();
  engine->StartButton();
  int offPolls = 0;
  // 5 x 600 ticks of 100 ms cover 5 minutes. Every tick also polls, unlike RunFor, and the loop
  // ends early if the run stops.
  for (int tick = 0; tick < 5 * 600 && engine->runState() == RunState::Running; ++tick) {
    clock.Advance(100ms);
    engine->OnControlTimer(100);
    engine->OnControllerPoll();
    const float sp = engine->currentTempSP();
    if (IsOff(sp)) {
      ++offPolls;
      EXPECT_EQ(driver.tempOffRequest[0].load(), 1) << tick;
    } else {
      EXPECT_NEAR(sp, 20.0f, 1e-3f) << "tick " << tick;
    }
  }
  EXPECT_GT(offPolls, 0);
}

// With the rate limiter active, the set point must go straight to off after Stop and stay there
// for 20 x 0.1 = 2 minutes, rather than ramping away from 20.
TEST_F(RunEngineTest, RateLimiterKeepsAStoppedTestOff) {
  settings.rateLimitRange = 0.0;
  settings.rateLimitPerMinute = 1.0;
  SetProfile({{0, 20}, {10, 20}});
  MakeEngine();
  engine->StartButton();
  RunFor(0.5);
  EXPECT_EQ(driver.tempOffRequest[0].load(), 0);
  EXPECT_NEAR(driver.tempSPRequest.load(), 20.0f, 1e-3f);
  engine->StopButton();
  for (int poll = 0; poll < 20; ++poll) {
    RunFor(0.1);
    EXPECT_TRUE(IsOff(engine->currentTempSP())) << poll;
    EXPECT_EQ(driver.tempOffRequest[0].load(), 1) << poll;
  }
}

// An off demand from the start must stay off; -299.9 is not a target for the limiter to ramp
// toward.
TEST_F(RunEngineTest, RateLimiterLeavesAnOffDemandOff) {
  settings.rateLimitRange = 0.0;
  settings.rateLimitPerMinute = 1.0;
  SetProfile({{0, -299.9f}, {10, -299.9f}});
  MakeEngine();
  engine->StartButton();
  RunFor(1.0);
  EXPECT_EQ(driver.tempOffRequest[0].load(), 1);
}

// Segment 1's PID set 3 supplies its three values to the driver in slot 4, and the apply event is
// raised.
TEST_F(RunEngineTest, PidSetOfTheSegmentIsHandedToTheController) {
  SetProfile({{0, 20}, {10, 20}});
  doc->pidSet[1] = 3;
  doc->pidSets[3] = {7.0f, 8.0f, 9.0f};
  doc->BuildDemandCurve();
  engine->StartButton();
  RunFor(0.5);
  EXPECT_EQ(doc->appliedPidSet, 3);
  EXPECT_FLOAT_EQ(driver.pidP[4].load(), 7.0f);
  EXPECT_FLOAT_EQ(driver.pidI[4].load(), 8.0f);
  EXPECT_FLOAT_EQ(driver.pidD[4].load(), 9.0f);
  EXPECT_TRUE(driver.applyPidEvent.IsSet());
}

// Alarm words become stop codes and texts while the run continues. Controller kind 3 gives a
// generic text, and vendor 2 ignores the words altogether.
TEST_F(RunEngineTest, ControllerAlarmsRecordCodesWithoutStopping) {
  SetProfile({{0, 20}, {10, 20}});
  engine->StartButton();
  driver.controllerKind = 10;   // Tira: one text per bit
  driver.alarmWord1 = 0x0018;
  RunFor(0.5);
  EXPECT_EQ(doc->stopCode, stopcode::kControllerAlarm1);
  EXPECT_EQ(doc->stopText, "Power fail   64.3  ");
  driver.alarmWord2 = 0x8000;
  RunFor(0.5);
  EXPECT_EQ(doc->stopCode, stopcode::kControllerAlarm2);
  EXPECT_EQ(doc->stopText, "Max intermediate fluid level   65.15  ");
  EXPECT_EQ(engine->runState(), RunState::Running);

  driver.controllerKind = 3;
  driver.alarmWord2 = 0;
  // alarmWord1 still holds 0x0018, so kind 3 reports the generic first-alarm text.
  RunFor(0.5);
  EXPECT_EQ(doc->stopText, "Controller Alarm#1");

  settings.vendor = 2;   // this edition ignores the alarm words
  MakeEngine();
  // The stop code is reset first, so any change afterwards can only come from the poll.
  RecordStopCode(*doc, stopcode::kRunningTest);
  engine->OnControllerPoll();
  EXPECT_EQ(doc->stopText, "Running Test");
}

TEST_F(RunEngineTest, RunningTestReplacesStartingAfterFiveSeconds) {
  SetProfile({{0, 20}, {10, 20}});
  engine->StartButton();
  // 4 / 60 minutes is 4 seconds, 40 ticks; the text switches between 4 and 6 seconds after the
  // start.
  RunFor(4.0 / 60);
  EXPECT_EQ(doc->stopText, "Starting");
  RunFor(2.0 / 60);
  EXPECT_EQ(doc->stopText, "Running Test");
}

// CanAcquire returns ready, and calls to ResetErrorCounters are counted.
struct NotReady : MeasurementBar {
  bool ready = false;
  int resets = 0;
  bool CanAcquire() override { return ready; }
  void ResetErrorCounters() override { ++resets; }
  void ResetAcquisitionCounters() override {}
};

// A device that cannot acquire refuses the start: the engine stays Stopped, a stop code and text
// are recorded and the schedule is ended. Once the device is ready, the start runs, and resets
// equals 1, so only the successful start reset the error counters.
TEST_F(RunEngineTest, MeasurementDeviceNotReadyRefusesTheStart) {
  SetProfile({{0, 20}, {10, 20}});
  NotReady bar;
  hooks.measurement = &bar;
  MakeEngine();
  schedule.active = true;
  engine->RunCommand(RunCommandType::StartFromBeginning);
  EXPECT_EQ(engine->runState(), RunState::Stopped);
  EXPECT_EQ(doc->stopCode, 0x2745);
  EXPECT_EQ(doc->stopText, "Error reading vibration data");
  EXPECT_FALSE(schedule.active);
  bar.ready = true;
  engine->RunCommand(RunCommandType::StartFromBeginning);
  EXPECT_EQ(engine->runState(), RunState::Running);
  EXPECT_EQ(bar.resets, 1);
}

TEST_F(RunEngineTest, MissingDataFolderIsOfferedAndItsSavesFailSilently) {
  SetProfile({{0, 20}, {1, 20}});
  const auto missing = folder.path() / "missing" / "deeper";
  doc->dataFolder = missing.string();
  engine->StartButton();   // the recording prompt answers No
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].text,
            "Data output directory (" + missing.string() + ") does not exist!\nShould I create it?");
  EXPECT_EQ(prompt.messages[0].caption, "Notice");
  EXPECT_EQ(engine->runState(), RunState::Running);
  RunUntilStopped(3);
  EXPECT_EQ(doc->stopText, "End of Timed Test");
  EXPECT_FALSE(std::filesystem::exists(missing));
  // The counter does not advance because no file was written; each saved file moves it by one.
  EXPECT_EQ(doc->fileCounter, 1);
  EXPECT_EQ(prompt.messages.size(), 1u);

  prompt.answers = {platform::Answer::Yes};
  engine->StartButton();
  EXPECT_TRUE(std::filesystem::is_directory(missing));
}

// Run and Stop do nothing unless documentMode is 0, the mode the fixture sets.
TEST_F(RunEngineTest, RunAndStopActOnlyOnTheLiveDocument) {
  SetProfile({{0, 20}, {10, 20}});
  doc->documentMode = 2;
  engine->Run(false);
  EXPECT_EQ(engine->runState(), RunState::Stopped);
  EXPECT_FALSE(engine->IsRunning());
  doc->documentMode = 0;
  engine->Run(false);
  EXPECT_TRUE(engine->IsRunning());
  doc->documentMode = 2;
  engine->Stop();
  EXPECT_EQ(engine->runState(), RunState::Running);
  doc->documentMode = 0;
  engine->Stop();
  EXPECT_FALSE(engine->IsRunning());
}

}  // namespace
}  // namespace kelvora::chamber::testing

namespace kelvora::chamber::testing {
namespace {

class LiveTestRules : public RunFixture {};

// While stopped, closing is allowed. While running, it is refused and a notice is added to
// prompt.notices, not prompt.messages.
TEST_F(LiveTestRules, CloseIsRefusedWhileATestRuns) {
  SetProfile({{0, 20}, {10, 20}});
  EXPECT_TRUE(MayCloseApplication(*engine, prompt));
  engine->StartButton();
  EXPECT_FALSE(MayCloseApplication(*engine, prompt));
  ASSERT_EQ(prompt.notices.size(), 1u);
  EXPECT_EQ(prompt.notices[0],
            "Cannot close application while a test is running\nStop the test first, then exit the program.");
}

// StopForSuspend stops a running test, records the code with the text Remote File Stop and saves
// one data file containing that text.
TEST_F(LiveTestRules, SuspendStopsTheTestAndItsFileSaysWhy) {
  SetProfile({{0, 20}, {10, 20}});
  engine->StartButton();
  RunFor(0.2);
  StopForSuspend(*engine);
  EXPECT_EQ(engine->runState(), RunState::Stopped);
  EXPECT_EQ(doc->stopCode, 0x170D);
  EXPECT_EQ(doc->stopText, "Remote File Stop");
  const auto files = DataFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NE(test::ReadBytes(dataFolder / files[0]).find("Remote File Stop"), std::string::npos);
}

// After an ordinary stop, suspend keeps the stop text and writes no further file.
TEST_F(LiveTestRules, SuspendAfterTheEndKeepsTheReasonTheTestEndedWith) {
  SetProfile({{0, 20}, {10, 20}});
  engine->StartButton();
  RunFor(0.2);
  engine->StopButton();
  const std::string reason = doc->stopText;
  const auto files = DataFiles();
  StopForSuspend(*engine);
  EXPECT_EQ(doc->stopText, reason);
  // DataFiles returns names in sorted order, so equal lists mean the same files.
  EXPECT_EQ(DataFiles(), files) << "nothing saved again";
}

}  // namespace
}  // namespace kelvora::chamber::testing
