// The simulated chamber driven through its worker the way the run engine drives a
// controller: after each poll the handler reads the values, writes the next requests
// and releases the next poll. Time runs on a virtual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "controllers/DriverFactory.h"
#include "controllers/Simulated.h"
#include "TestFolder.h"

namespace kelvora::controllers {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

constexpr float kOff = -299.9f;

struct Sample {
  float tempSP, tempPV0, tempPV1, humiditySP, humidityPV, vibrationSP, vibrationPV;
};

// Stands in for the run engine's poll-done handler: a profile of two steps, written
// as requests after each poll, the poll event signalled last.
class FakeRunEngine {
 public:
  explicit FakeRunEngine(DriverHost& host) : host_(host) {}

  void OnPollDone() {
    CSerialController& d = *host_.driver();
    samples.push_back({d.tempSP[0], d.tempPV[0], d.tempPV[1], d.humiditySP, d.humidityPV, d.vibrationSP,
                       d.vibrationPV});
    const int poll = static_cast<int>(samples.size());
    const bool secondStep = poll >= kStepAt;
    d.tempSPRequest = secondStep ? -20.0f : 60.0f;
    d.humiditySPRequest = secondStep ? kOff : 85.0f;
    d.humidityOffRequest = secondStep ? 1 : 0;
    d.vibrationSPRequest = secondStep ? 2.0f : 6.0f;
    d.tempOffRequest[0] = 0;
    d.tempOffRequest[1] = 0;
    d.vibrationOffRequest = 0;
    d.eventsRequest = secondStep ? 0x3 : 0x1;
    d.clearEventsRequest = 0;
    d.controlModeRequest = 1;
    d.tempDeviation = 0;
    if (poll < kPolls) d.pollEvent.Set();
  }

  static constexpr int kStepAt = 40;
  static constexpr int kPolls = 100;
  std::vector<Sample> samples;

 private:
  DriverHost& host_;
};

TEST(SimulatedRun, ProcessValuesFollowTheSetPointsThroughTheWorker) {
  test::TestFolder folder;
  folder.WriteIni("[Communication]\nController Type=3\n");
  platform::VirtualClock clock;
  platform::QueueDispatcher dispatcher;
  ControllerContext context;
  context.iniFile = folder.ini();
  context.programFolder = folder.path();
  context.clock = &clock;
  context.dispatcher = &dispatcher;

  DriverHost host(context);
  FakeRunEngine engine(host);
  host.SetPollDoneHandler([&] { engine.OnPollDone(); });
  host.Create();

  // The user-interface loop: let virtual time pass and handle notifications.
  auto deadline = Steady::now() + 60s;
  while (engine.samples.size() < static_cast<std::size_t>(FakeRunEngine::kPolls) && Steady::now() < deadline) {
    clock.Advance(100ms);
    dispatcher.WaitAndDrain(2ms);
  }
  ASSERT_EQ(engine.samples.size(), static_cast<std::size_t>(FakeRunEngine::kPolls));
  // Every poll took at least its half second of virtual time.
  EXPECT_GE(clock.Monotonic(), FakeRunEngine::kPolls * 500ms);

  // The controller holds what was asked at the previous poll.
  EXPECT_EQ(engine.samples[10].tempSP, 60.0f);
  EXPECT_EQ(engine.samples[FakeRunEngine::kStepAt + 1].tempSP, -20.0f);

  // First step: both temperature channels, humidity and vibration settle near their
  // set points.
  const Sample& settled = engine.samples[FakeRunEngine::kStepAt - 1];
  EXPECT_NEAR(settled.tempPV0, 60.0f, 1.0f);
  EXPECT_NEAR(settled.tempPV1, 60.0f, 1.0f);
  EXPECT_NEAR(settled.humidityPV, 85.0f, 1.5f);
  EXPECT_NEAR(settled.vibrationPV, 6.0f, 1.0f);
  // Rising, on the whole, towards the first set point.
  EXPECT_LT(engine.samples[2].tempPV0, engine.samples[8].tempPV0);

  // Second step: temperature falls to its new set point, humidity is off and rests at 0.
  const Sample& last = engine.samples.back();
  EXPECT_NEAR(last.tempPV0, -20.0f, 1.0f);
  EXPECT_NEAR(last.tempPV1, -20.0f, 1.0f);
  EXPECT_EQ(last.humidityPV, 0.0f);
  EXPECT_NEAR(last.vibrationPV, 2.0f, 1.0f);
  EXPECT_EQ(host.driver()->events, 0x3);
  EXPECT_EQ(host.driver()->humidityOff, 1);
  EXPECT_EQ(host.driver()->errorCount, 0);

  host.Destroy();
}

}  // namespace
}  // namespace kelvora::controllers
