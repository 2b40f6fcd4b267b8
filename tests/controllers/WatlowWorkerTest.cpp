// The Watlow drivers as the program runs them: made by the factory from "Controller
// Type", polled by their worker thread, handed back and forth with the poll event, and
// stopped in the middle of a poll to a controller that has gone quiet.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "WatlowRig.h"
#include "controllers/DriverFactory.h"
#include "controllers/WatlowF4.h"
#include "controllers/WatlowF42T.h"
#include "controllers/WatlowF4D.h"
#include "controllers/WatlowF4P.h"
#include "controllers/WatlowF4THV.h"
#include "platform/Dispatcher.h"

namespace kelvora::test {
namespace {

using namespace std::chrono_literals;
using namespace controllers;

template <class Driver>
bool Is(const CSerialController& driver) {
  return dynamic_cast<const Driver*>(&driver) != nullptr;
}

TEST(WatlowFactory, EachWatlowTypeMakesItsDriver) {
  WatlowRig rig;
  struct Case {
    int type;
    bool (*is)(const CSerialController&);
    int hasHumidity, hasVibration;
  };
  const Case cases[] = {
      {2, &Is<CWatlowF4>, 0, 1}, {7, &Is<CWatlowF4>, 1, 0}, {4, &Is<CWatlowF4P>, 0, 0},
      {6, &Is<CWatlowF4D>, 1, 1}, {8, &Is<CWatlowF4THV>, 1, 1}, {11, &Is<CWatlowF42T>, 1, 1},
  };
  for (const Case& c : cases) {
    auto driver = CreateDriver(c.type, rig.context);
    ASSERT_TRUE(c.is(*driver)) << c.type;
    driver->Configure();
    EXPECT_EQ(driver->hasHumidity, c.hasHumidity) << c.type;
    EXPECT_EQ(driver->hasVibration, c.hasVibration) << c.type;
  }
  for (const ControllerTypeInfo& info : ControllerTypes()) {
    if (info.value == 2 || info.value == 4 || info.value == 6 || info.value == 7 || info.value == 8 ||
        info.value == 11) {
      EXPECT_TRUE(info.available) << info.listText;
    }
  }
}

// A run engine in miniature: every poll-done notification raises the wanted
// temperature by one degree and releases the next poll.
TEST(WatlowWorker, FollowsARampPollByPoll) {
  WatlowRig rig("Controller Type=2\n");
  ASSERT_TRUE(rig.peer.ok()) << rig.peer.error();
  platform::QueueDispatcher dispatcher;
  rig.context.dispatcher = &dispatcher;
  DriverHost host(rig.context);
  int polls = 0;
  CSerialController* driver = nullptr;
  host.SetPollDoneHandler([&] {
    ++polls;
    if (polls > 1) driver->tempSPRequest = driver->tempSPRequest.load() + 1.0f;
    driver->pollEvent.Set();
  });
  driver = &host.Create();
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (polls < 8 && std::chrono::steady_clock::now() < deadline) dispatcher.WaitAndDrain(100ms);
  host.Destroy();

  ASSERT_GE(polls, 8);
  const auto writes = WritesTo(rig.peer.Writes(), 300);
  ASSERT_GE(writes.size(), 6u);
  for (std::size_t i = 0; i < writes.size(); ++i) {
    EXPECT_EQ(writes[i].value, 240 + 10 * static_cast<int>(i)) << "the ramp from the held 23.0, one degree a poll";
  }
  EXPECT_EQ(rig.peer.Get(1, 300), writes.back().value);
}

// Stopping while the controller has gone quiet ends the poll in progress: the exchange
// on the line runs out, the rest of the poll sends nothing.
TEST(WatlowWorker, StopDuringASilentPollSendsNothingMore) {
  WatlowRig rig("Controller Type=2\n");
  // The driver's own read time-outs: the silent poll lasts seconds, so the stop comes
  // while it is on the line.
  rig.context.openLine = nullptr;
  platform::QueueDispatcher dispatcher;
  rig.context.dispatcher = &dispatcher;
  DriverHost host(rig.context);
  platform::Event firstPollDone;
  host.SetPollDoneHandler([&] { firstPollDone.Set(); });
  rig.peer.SetSilent(true);
  CSerialController& driver = host.Create();
  driver.pollEvent.Set();
  // Wait until the worker is inside the poll: its first request has reached the peer.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (rig.peer.Requests().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  const std::size_t sentBeforeStop = rig.peer.Requests().size();
  driver.Stop();
  EXPECT_LE(rig.peer.Requests().size(), sentBeforeStop + 1) << "only the exchange on the line finishes";
  EXPECT_LE(driver.errorCount, 1);
  host.Destroy();
}

}  // namespace
}  // namespace kelvora::test
