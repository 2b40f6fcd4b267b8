/*
 * Drives the main cycle on a virtual clock with recording hooks, so the log shows the order and
 * the values of each tick. Each tick runs the pending schedule step, then remote control, then the
 * bars with the elapsed milliseconds, then the chamber bar, then the status output. The elapsed
 * time is clamped to 1 to 400 ms. A schedule step waits on a per-tick counter. Status is sent
 * about once a second, and only once it is enabled. A last test covers how status templates expand
 * their tags.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/StatusMessage.h"
#include "platform/Clock.h"
#include "station/MainCycle.h"

namespace kelvora::station {
namespace {

using namespace std::chrono_literals;

// Logs "name:ms" for each control-timer call, so one log shows both the order of the bars and the
// time each one was given.
struct RecordingBar : chamber::TickHandler {
  RecordingBar(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
  void OnControlTimer(int ms) override {
    log.push_back(name + ":" + std::to_string(ms));
  }
  std::string name;
  std::vector<std::string>& log;
};

class MainCycleTest : public ::testing::Test {
 protected:
  // The cycle is declared last, so the clock, flags, log and bars it is built from already exist.
  MainCycleTest()
      : extra("extra", log), accels("accels", log), chamber("chamber", log),
        cycle(clock, schedule, Hooks()) {}

  MainCycleHooks Hooks() {
    MainCycleHooks h;
    h.chamberReady = [this] { return ready; };
    h.scheduleStep = [this] { log.push_back("schedule"); };
    h.remoteControl = [this] { log.push_back("remote"); };
    // The null first slot is skipped, so only the two real bars show in the log.
    h.bars = {nullptr, &extra, &accels};
    h.chamberBar = &chamber;
    h.sendStatus = [this] { log.push_back("status"); };
    return h;
  }

  platform::VirtualClock clock;
  automation::ScheduleFlags schedule;
  std::vector<std::string> log;
  bool ready = true;
  RecordingBar extra, accels, chamber;
  MainCycle cycle;
};

// The first tick has no earlier tick to measure from, so it hands over 1 ms even after 5 s on the
// clock. The schedule step is absent because no step is pending.
TEST_F(MainCycleTest, HooksRunInOrderAndFirstTickHandsOneMs) {
  clock.Advance(5000ms);
  cycle.Tick();
  EXPECT_EQ(log, (std::vector<std::string>{"remote", "extra:1", "accels:1", "chamber:1"}));
  log.clear();
  clock.Advance(100ms);
  cycle.Tick();
  EXPECT_EQ(log, (std::vector<std::string>{"remote", "extra:100", "accels:100", "chamber:100"}));
}

TEST_F(MainCycleTest, ElapsedTimeIsLimitedTo1To400) {
  cycle.Tick();
  clock.Advance(2000ms);   // a stall
  cycle.Tick();
  // 2000 ms of stall is clamped to 400 ms.
  EXPECT_EQ(cycle.lastElapsedMs(), 400);
  cycle.Tick();            // no time passed
  EXPECT_EQ(cycle.lastElapsedMs(), 1);
}

// When the chamber is not ready, nothing runs, and the schedule counter does not advance even
// though a step is pending.
TEST_F(MainCycleTest, IdlesWithoutChamberBarAndDocument) {
  ready = false;
  schedule.stepDone = true;
  cycle.Tick();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(schedule.delayCounter, 0);
}

TEST_F(MainCycleTest, PendingScheduleAdvanceFiresOnThe26thTick) {
  schedule.stepDone = true;
  for (int tick = 1; tick <= 25; ++tick) {
    clock.Advance(100ms);
    cycle.Tick();
  }
  EXPECT_EQ(std::count(log.begin(), log.end(), "schedule"), 0);
  EXPECT_TRUE(schedule.stepDone);
  clock.Advance(100ms);
  cycle.Tick();
  EXPECT_EQ(std::count(log.begin(), log.end(), "schedule"), 1);
  // Each of the first 25 ticks logs four entries, so index 100 is the first entry of tick 26. This
  // shows the schedule step ran before remote control.
  EXPECT_EQ(log[0 + 4 * 25], "schedule");   // before remote control of the same tick
  EXPECT_FALSE(schedule.stepDone);
  EXPECT_EQ(schedule.delayCounter, 0);
}

// A schedule that has just been loaded starts from the load preset, which fires after 11 ticks
// instead of 26.
TEST_F(MainCycleTest, LoadedScheduleStartsElevenTicksLater) {
  schedule.stepDone = true;
  schedule.delayCounter = automation::ScheduleFlags::kLoadCounter;
  int ticks = 0;
  while (std::count(log.begin(), log.end(), "schedule") == 0 && ticks < 100) {
    cycle.Tick();
    ++ticks;
  }
  EXPECT_EQ(ticks, 11);
}

// The counter gains one per tick while a step is pending.
TEST_F(MainCycleTest, ClearedStepFlagResetsTheCounter) {
  schedule.stepDone = true;
  for (int i = 0; i < 10; ++i) cycle.Tick();
  EXPECT_EQ(schedule.delayCounter, 10);
  schedule.stepDone = false;
  cycle.Tick();
  EXPECT_EQ(schedule.delayCounter, 0);
}

// Status is off by default. Fifty ticks of 100 ms span 5 s, so four or five sends are allowed
// depending on where the one-second boundaries fall.
TEST_F(MainCycleTest, StatusGoesOutAboutOnceASecondOnlyWhenEnabled) {
  for (int i = 0; i < 30; ++i) {
    clock.Advance(100ms);
    cycle.Tick();
  }
  EXPECT_EQ(std::count(log.begin(), log.end(), "status"), 0);
  cycle.SetStatusOutput(true);
  log.clear();
  for (int i = 0; i < 50; ++i) {   // 5 s of ticks
    clock.Advance(100ms);
    cycle.Tick();
  }
  const auto sends = std::count(log.begin(), log.end(), "status");
  EXPECT_GE(sends, 4);
  EXPECT_LE(sends, 5);
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i] == "status") {
      EXPECT_EQ(log[i - 1].rfind("chamber:", 0), 0u);   // after the run engine
    }
  }
}

// Only "A" expands. Any other name fails after writing partial text, to show that such text is
// discarded.
struct MapTags : output::TagExpander {
  bool ExpandParam(std::string_view name, std::string& out) override {
    if (name == "A") {
      out += "alpha";
      return true;
    }
    out += "partial";   // a failing expander's partial output must not show
    return false;
  }
};

// Each call replaces `out` instead of appending to it. An unknown tag becomes [PARAM:ERROR] and
// brackets that are not PARAM tags are copied as they are. A tag left open at the end, or ended by
// CR LF, still expands. Output is capped at 1023 characters.
TEST(StatusMessage, ExpandsTagsAndMarksUnknownOnes) {
  MapTags tags;
  std::string out;
  output::ExpandStatusTemplate("x[PARAM:A]y[PARAM:B]z", tags, out);
  EXPECT_EQ(out, "xalphay[PARAM:ERROR]z");
  output::ExpandStatusTemplate("[other] [PARAM:A", tags, out);
  EXPECT_EQ(out, "[other] alpha");
  output::ExpandStatusTemplate("[PARAM:A\r\nnext", tags, out);
  EXPECT_EQ(out, "alpha\r\nnext");
  output::ExpandStatusTemplate(std::string(2000, 'x'), tags, out);
  EXPECT_EQ(out.size(), 1023u);
}

}  // namespace
}  // namespace kelvora::station
