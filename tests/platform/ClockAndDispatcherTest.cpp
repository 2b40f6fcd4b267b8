/*
 * Checks the clocks and the work queue. VirtualClock time moves only through Advance and never
 * backwards, a sleeper wakes once Advance reaches its deadline, and Release wakes every sleeper
 * and makes later sleeps return at once. RealClock's monotonic time does not go backwards.
 * QueueDispatcher runs posted work on the thread that drains it, in posting order, and work posted
 * during a drain waits for the next one.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/Clock.h"
#include "platform/Dispatcher.h"

namespace kelvora::platform {
namespace {

using namespace std::chrono_literals;

TEST(VirtualClock, TimeMovesOnlyByAdvance) {
  // Wall time starts wherever it is set, while monotonic time starts at zero.
  const auto start = Clock::WallTime{} + 1000h;
  VirtualClock clock(start);
  EXPECT_EQ(clock.Now(), start);
  EXPECT_EQ(clock.Monotonic(), 0ms);
  clock.Advance(1500ms);
  EXPECT_EQ(clock.Now(), start + 1500ms);
  EXPECT_EQ(clock.Monotonic(), 1500ms);
  clock.Advance(-5ms);   // never backwards
  EXPECT_EQ(clock.Monotonic(), 1500ms);
  clock.SleepFor(0ms);   // returns at once
}

TEST(VirtualClock, SleeperWakesWhenAdvancePassesItsDeadline) {
  VirtualClock clock;
  std::atomic<bool> awake{false};
  std::thread sleeper([&] {
    clock.SleepFor(1000ms);
    awake = true;
  });
  // Advancing before the sleeper has registered could pass its deadline before it existed, so the
  // test waits until one sleeper is counted.
  ASSERT_TRUE(clock.WaitForSleepers(1, 10s));
  clock.Advance(999ms);
  // Not yet: the deadline is one virtual millisecond away. (A short real wait cannot
  // prove absence, but a wrong wake-up shows here most of the time.)
  std::this_thread::sleep_for(5ms);
  EXPECT_FALSE(awake.load());
  EXPECT_EQ(clock.Sleepers(), 1u);
  clock.Advance(1ms);
  sleeper.join();
  EXPECT_TRUE(awake.load());
  EXPECT_EQ(clock.Sleepers(), 0u);
  EXPECT_EQ(clock.Monotonic(), 1000ms);
}

TEST(VirtualClock, ReleaseWakesEverySleeperAndLaterSleepsReturn) {
  VirtualClock clock;
  std::thread a([&] { clock.SleepFor(1h); });
  std::thread b([&] { clock.SleepFor(2h); });
  clock.Release();
  a.join();
  b.join();
  // Release does not move time: after it a sleep returns at once and monotonic time stays at zero.
  clock.SleepFor(1h);
  EXPECT_EQ(clock.Monotonic(), 0ms);
}

TEST(RealClock, MonotonicDoesNotGoBackwards) {
  RealClock clock;
  auto first = clock.Monotonic();
  clock.SleepFor(1ms);
  EXPECT_GE(clock.Monotonic(), first);
}

TEST(QueueDispatcher, RunsPostedWorkOnTheDrainingThreadInOrder) {
  QueueDispatcher dispatcher;
  std::vector<int> order;
  const auto self = std::this_thread::get_id();
  // The worker only posts; it is joined before draining, so all three items are queued and each
  // runs on the test thread.
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) {
      dispatcher.Post([&, i] {
        EXPECT_EQ(std::this_thread::get_id(), self);
        order.push_back(i);
      });
    }
  });
  worker.join();
  EXPECT_EQ(dispatcher.WaitAndDrain(10s), 3u);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  // An empty queue waits out the timeout and reports 0 items run.
  EXPECT_EQ(dispatcher.WaitAndDrain(1ms), 0u);
}

TEST(QueueDispatcher, WorkPostedWhileDrainingRunsInTheNextDrain) {
  QueueDispatcher dispatcher;
  int runs = 0;
  dispatcher.Post([&] {
    ++runs;
    dispatcher.Post([&] { ++runs; });
  });
  EXPECT_EQ(dispatcher.Drain(), 1u);
  EXPECT_EQ(runs, 1);
  // The item posted from inside the first drain runs only now, so each drain reports 1.
  EXPECT_EQ(dispatcher.Drain(), 1u);
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace kelvora::platform
