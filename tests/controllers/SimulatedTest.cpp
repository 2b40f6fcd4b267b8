// The simulated chamber's model: what each poll copies and computes, in which order
// it draws its random numbers, and how the values behave over many polls.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "controllers/Simulated.h"
#include "TestFolder.h"

namespace kelvora::controllers {
namespace {

using namespace std::chrono_literals;

// Draws handed out in order; 0 once they run out.
struct ScriptedDraws {
  std::deque<int> draws;
  int operator()() {
    // Returning 0 once the script is used up lets a test script only the draws it cares about.
    if (draws.empty()) return 0;
    int r = draws.front();
    draws.pop_front();
    return r;
  }
};

class SimulatedTest : public ::testing::Test {
 protected:
  SimulatedTest() {
    clock.Release();  // polls called on this thread need no pacing
    context.iniFile = folder.ini();
    context.programFolder = folder.path();
    context.clock = &clock;
  }
  // Polls until `done` holds, at most `limit` times; returns the polls made.
  template <class Done>
  int PollUntil(CSimulated& sim, Done done, int limit = 10000) {
    // Returns the 1-based number of the first poll after which done holds, or -1 if none does
    // within limit; callers check for a positive count before using it.
    for (int polls = 1; polls <= limit; ++polls) {
      sim.Poll();
      if (done()) return polls;
    }
    return -1;
  }

  test::TestFolder folder;
  platform::VirtualClock clock;
  ControllerContext context;
};

TEST_F(SimulatedTest, ConfiguresItsCapabilitiesAndOpensNoPort) {
  CSimulated sim(context);
  sim.alarmWord1 = 5;
  sim.Configure();
  // OpenPort here clears the process values as a driver does (alarmWord1 5 becomes 0), but opens
  // no line, so Read gives an empty string.
  sim.OpenPort();
  EXPECT_EQ(sim.tempChannels, 2);
  EXPECT_EQ(sim.hasHumidity, 1);
  EXPECT_EQ(sim.hasVibration, 1);
  EXPECT_EQ(sim.eventCount, 16);
  EXPECT_EQ(sim.hasCascade, 1);
  EXPECT_EQ(sim.alarmWord1, 0);
  EXPECT_FALSE(sim.PortIsOpen());
  EXPECT_EQ(sim.Read(), "");
}

TEST_F(SimulatedTest, OnePollCopiesRequestsAndStepsWithDrawsInOrder) {
  // Temperature 0: r1 full, r2 none; temperature 1: r1 none, r2 full; humidity: none,
  // none; vibration: full, full.
  ScriptedDraws script{{32767, 0, 0, 32767, 0, 0, 32767, 32767}};
  // std::ref shares the script with the simulator, so afterwards the test can see that all eight
  // draws were used.
  CSimulated sim(context, std::ref(script));
  sim.tempSPRequest = 50;
  sim.humiditySPRequest = 60;
  sim.vibrationSPRequest = 10;
  sim.eventsRequest = 0x8005;
  sim.controlModeRequest = 1;
  sim.Poll();
  EXPECT_EQ(sim.controllerKind, 3);
  EXPECT_EQ(sim.tempSP[0], 50.0f);
  // Both temperature channels take the single temperature request.
  EXPECT_EQ(sim.tempSP[1], 50.0f);
  EXPECT_EQ(sim.humiditySP, 60.0f);
  EXPECT_EQ(sim.vibrationSP, 10.0f);
  EXPECT_EQ(sim.events, 0x8005);
  EXPECT_EQ(sim.controlMode, 1);
  EXPECT_FLOAT_EQ(sim.tempPV[0], 24.9f);  // 32767 x 50 / 65534 - 0.1
  EXPECT_FLOAT_EQ(sim.tempPV[1], 0.1f);   // 32767 x 0.2 / 32767 - 0.1
  // 0 - 0.1 - (rise of channel 1, 0.1) is below 0: clamped.
  EXPECT_EQ(sim.humidityPV, 0.0f);
  EXPECT_FLOAT_EQ(sim.vibrationPV, 5.1f);
  EXPECT_TRUE(script.draws.empty()) << "eight draws per poll";
  EXPECT_EQ(sim.tempOutput[0], 0.0f);
  EXPECT_EQ(sim.alarmWord1, 0);
}

TEST_F(SimulatedTest, HumidityClampsAtBothEnds) {
  ScriptedDraws script;
  CSimulated sim(context, std::ref(script));
  // Temperature draws 0 and 16384 leave both channels where they are (a step of 3e-6).
  sim.humidityPV = 99.5f;
  // The request is copied as given, so only the clamp keeps the value in range.
  sim.humiditySPRequest = 300;  // wants far above 100
  script.draws = {0, 16384, 0, 16384, 32767, 32767, 0, 0};
  sim.Poll();
  // From 99.5, full humidity draws toward 300 overshoot 100 and are clamped to exactly 100.
  EXPECT_EQ(sim.humidityPV, 100.0f);
  sim.humidityPV = 0.5f;
  sim.humiditySPRequest = -299.9f;
  script.draws = {0, 16384, 0, 16384, 32767, 0, 0, 0};
  sim.Poll();
  // From 0.5, heading toward a far-negative set point, the value is clamped to exactly 0.
  EXPECT_EQ(sim.humidityPV, 0.0f);
}

TEST_F(SimulatedTest, LoopsThatAreOffRestAtTheSamePoll) {
  CSimulated sim(context);
  sim.tempSPRequest = 80;
  sim.humiditySPRequest = 50;
  sim.vibrationSPRequest = 5;
  // Thirty polls bring both channels near 80 before any loop is turned off.
  for (int i = 0; i < 30; ++i) sim.Poll();
  sim.tempOffRequest[0] = 1;
  sim.Poll();
  // An off channel is reset to 25 on the very poll that copies the request, not eased there.
  EXPECT_EQ(sim.tempPV[0], 25.0f);
  EXPECT_EQ(sim.tempOff[0], 1);
  EXPECT_NEAR(sim.tempPV[1], 80.0f, 1.0f) << "the other channel goes on";
  sim.tempOffRequest[1] = 1;
  sim.humidityOffRequest = 1;
  sim.vibrationOffRequest = 1;
  sim.Poll();
  EXPECT_EQ(sim.tempPV[1], 25.0f);
  EXPECT_EQ(sim.humidityPV, 0.0f);
  EXPECT_EQ(sim.vibrationPV, 0.0f);
  EXPECT_EQ(sim.tempOff[1], 1);
  EXPECT_EQ(sim.humidityOff, 1);
  EXPECT_EQ(sim.vibrationOff, 1);
  sim.tempOffRequest[0] = 0;
  sim.Poll();
  EXPECT_EQ(sim.tempOff[0], 0);
  EXPECT_NE(sim.tempPV[0], 25.0f) << "back on: it moves again";
}

TEST_F(SimulatedTest, TemperatureReachesASetPointOf50InAboutTwentyPollsAndStays) {
  CSimulated sim(context);
  sim.tempSPRequest = 50;
  int polls = PollUntil(sim, [&] { return std::fabs(sim.tempPV[0] - 50.0f) < 1.0f; });
  // The bounds of 8 and 30 bracket the twenty polls in the test name and leave room for the random
  // draws.
  EXPECT_GE(polls, 8);
  EXPECT_LE(polls, 30);
  float worst = 0;
  for (int i = 0; i < 500; ++i) {
    sim.Poll();
    // Records the worst error of either channel over 500 more polls.
    worst = std::max({worst, std::fabs(sim.tempPV[0] - 50.0f), std::fabs(sim.tempPV[1] - 50.0f)});
  }
  EXPECT_LT(worst, 0.6f) << "wanders within a few tenths";
}

TEST_F(SimulatedTest, DryingIsAboutTenTimesSlowerThanWetting) {
  CSimulated sim(context);
  sim.tempSPRequest = 0;  // temperature stays put, so it neither wets nor dries
  sim.humiditySPRequest = 80;
  int wetting = PollUntil(sim, [&] { return sim.humidityPV > 70.0f; });
  // From just above 70, a hundred more polls let humidity reach 80, so drying starts from the set
  // point.
  for (int i = 0; i < 100; ++i) sim.Poll();  // settle at 80
  sim.humiditySPRequest = 0;
  int drying = PollUntil(sim, [&] { return sim.humidityPV < 10.0f; });
  ASSERT_GT(wetting, 0);
  ASSERT_GT(drying, 0);
  // Drying polls divided by wetting polls; a ratio between 6 and 20 counts as about ten.
  double ratio = static_cast<double>(drying) / wetting;
  EXPECT_GT(ratio, 6.0);
  EXPECT_LT(ratio, 20.0);
}

TEST_F(SimulatedTest, TheSameSeedGivesTheSameRun) {
  // a and b are built before randomSeed is set, so they share the default seed; c gets seed 7, so
  // after ten polls a must equal b and differ from c.
  CSimulated a(context), b(context);
  context.randomSeed = 7;
  CSimulated c(context);
  for (auto* sim : {&a, &b, &c}) {
    sim->tempSPRequest = 40;
    for (int i = 0; i < 10; ++i) sim->Poll();
  }
  EXPECT_EQ(a.tempPV[0], b.tempPV[0]);
  EXPECT_NE(a.tempPV[0], c.tempPV[0]);
}

TEST(RuntimeRandom, FollowsTheRuntimeSequence) {
  // The first draws of the Windows runtime's rand when never seeded.
  RuntimeRandom random;
  EXPECT_EQ(random(), 41);
  EXPECT_EQ(random(), 18467);
  EXPECT_EQ(random(), 6334);
  EXPECT_EQ(random(), 26500);
}

TEST_F(SimulatedTest, EachPollTakesHalfASecondOfClockTime) {
  // This clock is never released, so each poll waits on it; the loop advances it 100 ms per step.
  platform::VirtualClock paced;
  platform::QueueDispatcher dispatcher;
  context.clock = &paced;
  context.dispatcher = &dispatcher;
  CSimulated sim(context);
  std::vector<platform::Clock::Duration> doneAt;
  sim.SetPollDoneHandler([&] {
    doneAt.push_back(paced.Monotonic());
    // Only two more polls are requested, so the worker idles after the third.
    if (doneAt.size() < 3) sim.pollEvent.Set();
  });
  sim.Start();
  for (int step = 0; step < 1000 && doneAt.size() < 3; ++step) {
    paced.Advance(100ms);
    dispatcher.WaitAndDrain(5ms);
  }
  ASSERT_EQ(doneAt.size(), 3u);
  // Each poll-done time is at least 500 ms after the one before, and the first is measured from
  // clock zero.
  EXPECT_GE(doneAt[0], 500ms);
  EXPECT_GE(doneAt[1] - doneAt[0], 500ms);
  EXPECT_GE(doneAt[2] - doneAt[1], 500ms);
  sim.Stop();
}

TEST_F(SimulatedTest, PidReadCompletesAtOnceWithAnAllZeroTable) {
  CSimulated sim(context);
  sim.Start();
  sim.readPidEvent.Set();
  // readPidDoneEvent is set once the worker has served the PID read requested above.
  ASSERT_TRUE(sim.readPidDoneEvent.Wait(10s));
  EXPECT_EQ(sim.pidValid, 1);
  // Seven PID sets, each of whose terms must be zero.
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(sim.pidP[i], 0.0f);
    EXPECT_EQ(sim.pidI[i], 0.0f);
    EXPECT_EQ(sim.pidD[i], 0.0f);
  }
  EXPECT_EQ(sim.cascadeHigh, 0.0f);
  EXPECT_EQ(sim.cascadeLow, 0.0f);
  sim.Stop();
}

}  // namespace
}  // namespace kelvora::controllers
