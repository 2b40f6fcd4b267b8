#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/Event.h"
#include "platform/LockstepClock.h"

namespace kelvora::platform {
namespace {

using namespace std::chrono_literals;
using Ms = Clock::Duration;

// A worker that paces itself as the simulated chamber does: on each request it reads the
// time, sleeps out 500 ms in slices of 50 ms, then posts its notification.
class PacedWorker {
 public:
  PacedWorker(LockstepClock& clock, Dispatcher& dispatcher) : clock_(clock), dispatcher_(dispatcher) {}
  ~PacedWorker() {
    stop_ = true;
    request_.Set();
    thread_.join();
  }
  void Start() {
    thread_ = std::thread([this] {
      for (;;) {
        request_.Wait();
        if (stop_) return;
        const Ms begin = clock_.Monotonic();
        starts.push_back(begin);
        const Ms deadline = begin + 500ms;
        for (Ms now = clock_.Monotonic(); now < deadline && !stop_; now = clock_.Monotonic()) {
          clock_.SleepFor(std::min<Ms>(deadline - now, 50ms));
        }
        dispatcher_.Post([] {});
      }
    });
  }
  void Request() { request_.Set(); }

  std::vector<Ms> starts;   // written by the worker, read after the handshakes

 private:
  LockstepClock& clock_;
  Dispatcher& dispatcher_;
  Event request_{Event::Reset::Auto};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The CLI's stepping: wait for the worker only where its period ends.
std::vector<Ms> StepThroughPolls(int polls) {
  LockstepClock clock;
  clock.SetObservationRelativeSleeps(true);
  QueueDispatcher queue;
  LockstepDispatcher dispatcher(queue, clock);
  PacedWorker worker(clock, dispatcher);
  worker.Start();
  clock.MarkBusy();
  worker.Request();
  EXPECT_TRUE(clock.WaitSettled());
  Ms pollEnds = clock.Monotonic() + 500ms;
  int done = 0;
  while (done < polls) {
    if (clock.Monotonic() + 100ms < pollEnds) {
      clock.AdvanceWithoutWaiting(100ms);
    } else {
      EXPECT_TRUE(clock.Advance(100ms));
    }
    if (queue.Drain() > 0) {
      ++done;
      clock.MarkBusy();
      worker.Request();
      EXPECT_TRUE(clock.WaitSettled());
      pollEnds = clock.Monotonic() + 500ms;
    }
  }
  clock.Release();
  return worker.starts;
}

TEST(LockstepClock, PacedWorkerKeepsItsPeriodExactlyWhateverTheScheduling) {
  const auto starts = StepThroughPolls(40);
  ASSERT_GE(starts.size(), 40u);
  for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(starts[i], Ms(500 * static_cast<long>(i))) << i;
}

TEST(LockstepClock, SleepsFromTheLastReadTimeAndReleaseEndsThem) {
  LockstepClock clock;
  clock.SetObservationRelativeSleeps(true);
  Event read;
  Event moved;
  Event woke;
  std::thread sleeper([&] {
    clock.Monotonic();         // reads 0
    read.Set();
    moved.Wait();              // the clock moves on to 1 s meanwhile
    clock.SleepFor(300ms);     // measured from its read: already due
    woke.Set();
  });
  read.Wait();
  clock.AdvanceWithoutWaiting(1s);
  moved.Set();
  const bool ontime = woke.Wait(5s);
  clock.Release();             // unblocks the sleeper should it wrongly sleep on
  sleeper.join();
  EXPECT_TRUE(ontime);

  std::thread blocked([&] { clock.SleepFor(1h); });
  blocked.join();   // released: ends at once
  EXPECT_EQ(clock.Monotonic(), Ms(1000));
}

}  // namespace
}  // namespace kelvora::platform
