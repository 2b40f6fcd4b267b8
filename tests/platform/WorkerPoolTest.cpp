/*
 * Tests WorkerPool::Run(count, fn), which calls fn(index, slot) for indices 0..count-1. The tests
 * check that each index runs exactly once with a slot below Threads(), that two calls can run at
 * the same time, that Run calls from several threads all complete, and that the destructor returns
 * with or without work done. The callbacks record what they see in atomics or under a mutex,
 * because they run on worker threads.
 */
#include "platform/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvora::platform {
namespace {

TEST(WorkerPool, RunsEveryIndexOnceOnAValidSlot) {
  struct Case {
    int threads;
    int count;
  };
  // The cases include count 0, where fn must not be called, and more threads than indices ({4,
  // 3}).
  for (const Case c : {Case{1, 5}, Case{2, 16}, Case{2, 1}, Case{2, 0}, Case{4, 3}, Case{3, 100}}) {
    WorkerPool pool(c.threads);
    EXPECT_EQ(pool.Threads(), c.threads);
    // Each pool runs 20 times, so reuse of one pool across consecutive runs is exercised too.
    for (int run = 0; run < 20; ++run) {
      std::vector<std::atomic<int>> seen(static_cast<size_t>(c.count));
      std::atomic<bool> slotInRange{true};
      pool.Run(c.count, [&](int index, int slot) {
        seen[static_cast<size_t>(index)].fetch_add(1);
        if (slot < 0 || slot >= c.threads) slotInRange = false;
      });
      // ASSERT stops at the first index that ran zero times or more than once, and reports the
      // thread count and index.
      for (int i = 0; i < c.count; ++i) ASSERT_EQ(seen[static_cast<size_t>(i)].load(), 1) << c.threads << " " << i;
      EXPECT_TRUE(slotInRange.load());
    }
  }
}

// Index 0 waits until index 1 has started: only a second thread can start it.
TEST(WorkerPool, TwoThreadsWorkAtTheSameTime) {
  WorkerPool pool(2);
  std::mutex mutex;
  std::condition_variable started;
  bool secondStarted = false;
  bool overlapped = false;
  pool.Run(2, [&](int index, int) {
    std::unique_lock lock(mutex);
    if (index == 1) {
      secondStarted = true;
      started.notify_all();
    } else {
      // The wait is limited to 10 seconds, so a pool that never runs both indices at once fails
      // this check instead of hanging.
      overlapped = started.wait_for(lock, std::chrono::seconds(10), [&] { return secondStarted; });
    }
  });
  EXPECT_TRUE(overlapped);
}

TEST(WorkerPool, CallersOnSeveralThreadsTakeTurns) {
  WorkerPool pool(2);
  std::atomic<int> total{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 3; ++t) {
    callers.emplace_back([&] {
      for (int run = 0; run < 50; ++run) pool.Run(7, [&](int, int) { total.fetch_add(1); });
    });
  }
  for (std::thread& caller : callers) caller.join();
  // 3 caller threads × 50 runs × 7 indices = 1050 calls, none lost and none doubled.
  EXPECT_EQ(total.load(), 3 * 50 * 7);
}

TEST(WorkerPool, StopsCleanlyIdleOrAfterWork) {
  // A pool that never ran, one destroyed right after a run, and many in a row: each
  // destructor returns, having joined its workers.
  for (int i = 0; i < 50; ++i) {
    WorkerPool idle(3);
  }
  for (int i = 0; i < 50; ++i) {
    WorkerPool pool(2);
    std::atomic<int> done{0};
    pool.Run(4, [&](int, int) { done.fetch_add(1); });
    EXPECT_EQ(done.load(), 4);
  }
  // Whatever the machine reports, the default thread count is at least one.
  EXPECT_GE(WorkerPool::DefaultThreads(), 1);
}

}  // namespace
}  // namespace kelvora::platform
