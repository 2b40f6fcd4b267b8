#pragma once
// A virtual clock that keeps worker threads in step with the thread that moves it, so
// a dry run at many times real time is deterministic: a driver that paces itself with
// SleepFor computes its deadlines at the same virtual instants on every run.
//
// Worker threads are "participants". The advancing thread marks one busy before it
// hands it work (signals its event); the participant marks itself idle when that work
// is done and it will next wait on an event rather than on the clock. WaitSettled
// returns once every busy participant sleeps on the clock with a deadline still ahead.
// Advance moves the time and then waits until the threads it woke have settled again.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/Clock.h"
#include "platform/Dispatcher.h"

namespace kelvora::platform {

class LockstepClock final : public Clock {
 public:
  static constexpr std::chrono::milliseconds kSettleTimeout{5000};   // real time

  explicit LockstepClock(WallTime start = WallTime{});
  WallTime Now() const override;
  Duration Monotonic() const override;
  void SleepFor(Duration d) override;

  // Moves the time on, then waits (up to the real-time limit) until the participants
  // it woke have settled. Returns false when they did not settle in time.
  bool Advance(Duration d, std::chrono::milliseconds settleTimeout = kSettleTimeout);
  void MarkBusy();
  void MarkIdle();
  bool WaitSettled(std::chrono::milliseconds timeout = kSettleTimeout);
  // Ends every sleep at once and makes later sleeps return immediately (shutdown).
  void Release();

 private:
  bool SettledLocked() const;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  WallTime start_;
  Duration elapsed_{0};
  int busy_ = 0;
  std::vector<Duration> deadlines_;   // one per thread sleeping on the clock
  bool released_ = false;
};

// Posts to a queue and tells the clock that the posting participant is idle: a driver's
// poll-done notification is the end of its work for one poll.
class LockstepDispatcher final : public Dispatcher {
 public:
  LockstepDispatcher(QueueDispatcher& queue, LockstepClock& clock) : queue_(queue), clock_(clock) {}
  void Post(std::function<void()> work) override {
    queue_.Post(std::move(work));
    clock_.MarkIdle();
  }

 private:
  QueueDispatcher& queue_;
  LockstepClock& clock_;
};

}  // namespace kelvora::platform
