/*
 * Checks Event: a manual event stays set until cleared, while an auto event is cleared by the one
 * wait that sees it, and repeated Sets are not counted. WaitAny returns the lowest index that is
 * set, or -1 on timeout, and clears only auto events. Other tests show waits woken by Sets from
 * another thread and a thousand-round hand-over between two auto events.
 */
#include "platform/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace kelvora::platform {
namespace {

using namespace std::chrono_literals;

// Long enough never to run out on a loaded CI machine; the waits below end by events.
constexpr auto kGenerous = 10s;

TEST(Event, ManualStaysSetAutoIsConsumedByOneWait) {
  Event manual(Event::Reset::Manual);
  Event automatic(Event::Reset::Auto);
  // A zero timeout only checks the state and does not block.
  EXPECT_FALSE(manual.Wait(0ms));
  manual.Set();
  automatic.Set();
  EXPECT_TRUE(manual.Wait(0ms));
  EXPECT_TRUE(manual.Wait(0ms));
  EXPECT_TRUE(manual.IsSet());
  EXPECT_TRUE(automatic.Wait(0ms));
  EXPECT_FALSE(automatic.IsSet());
  // The earlier wait cleared the auto event, so this one times out.
  EXPECT_FALSE(automatic.Wait(1ms));
  manual.Clear();
  EXPECT_FALSE(manual.Wait(1ms));
  // The second constructor argument creates the event already set.
  Event initially(Event::Reset::Auto, true);
  EXPECT_TRUE(initially.Wait(0ms));
}

TEST(Event, WaitWakesWhenAnotherThreadSets) {
  Event event(Event::Reset::Auto);
  std::thread setter([&] { event.Set(); });
  EXPECT_TRUE(event.Wait(kGenerous));
  setter.join();
}

TEST(Event, SetsOfAnAutoEventDoNotAddUp) {
  Event event(Event::Reset::Auto);
  event.Set();
  event.Set();
  EXPECT_TRUE(event.Wait(0ms));
  EXPECT_FALSE(event.Wait(0ms));
}

TEST(Event, PingPongBetweenTwoThreadsWithAutoEvents) {
  // The hand-over the drivers use: one side signals, the other answers.
  Event poll(Event::Reset::Auto);
  Event done(Event::Reset::Auto);
  constexpr int kRounds = 1000;
  std::atomic<int> served{0};
  // The worker gives up on a timeout rather than hanging; the main loop checks `served` after each
  // answer, so a lost or doubled round fails at once.
  std::thread worker([&] {
    for (int i = 0; i < kRounds; ++i) {
      if (!poll.Wait(kGenerous)) return;
      ++served;
      done.Set();
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    poll.Set();
    ASSERT_TRUE(done.Wait(kGenerous));
    EXPECT_EQ(served.load(), i + 1);
  }
  worker.join();
}

TEST(EventWaitAny, LowestSetIndexWinsAndOnlyAutoEventsAreConsumed) {
  Event stop(Event::Reset::Manual);
  Event poll(Event::Reset::Auto);
  Event other(Event::Reset::Auto);
  EXPECT_EQ(Event::WaitAny({&stop, &poll, &other}, 1ms), -1);
  poll.Set();
  other.Set();
  // Poll and other are both set; poll has the lower index, so it wins and is cleared while other
  // stays set. A manual stop at index 0 wins next and stays set.
  EXPECT_EQ(Event::WaitAny({&stop, &poll, &other}, 0ms), 1);
  EXPECT_FALSE(poll.IsSet());
  EXPECT_TRUE(other.IsSet());
  stop.Set();
  EXPECT_EQ(Event::WaitAny({&stop, &poll, &other}, 0ms), 0);
  EXPECT_TRUE(stop.IsSet());
  EXPECT_TRUE(other.IsSet());
}

TEST(EventWaitAny, WakesOnASetFromAnotherThread) {
  Event stop(Event::Reset::Manual);
  Event poll(Event::Reset::Auto);
  // Many short rounds give the Set more chances to land just before or after the waiter blocks,
  // where a lost wake-up would show.
  for (int round = 0; round < 200; ++round) {
    std::thread setter([&] { poll.Set(); });
    EXPECT_EQ(Event::WaitAny({&stop, &poll}, kGenerous), 1);
    setter.join();
  }
  std::thread stopper([&] { stop.Set(); });
  EXPECT_EQ(Event::WaitAny({&stop, &poll}, kGenerous), 0);
  stopper.join();
}

}  // namespace
}  // namespace kelvora::platform
