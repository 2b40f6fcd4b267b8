/*
 * Keeps virtual time as an elapsed offset from a fixed start, under one mutex, with one condition
 * variable that wakes both sleepers and the thread waiting for them. SleepFor records a deadline
 * and blocks until the elapsed time reaches it. Advance moves the elapsed time, then waits in
 * WaitSettled, which SettledLocked decides from the deadlines and the busy count. Release ends
 * every wait.
 */
#include "platform/LockstepClock.h"

#include <algorithm>

namespace kelvora::platform {

LockstepClock::LockstepClock(WallTime start) : start_(start) {}

Clock::WallTime LockstepClock::Now() const {
  std::lock_guard lock(mutex_);
  return start_ + std::chrono::duration_cast<WallTime::duration>(elapsed_);
}

Clock::Duration LockstepClock::Monotonic() const {
  std::lock_guard lock(mutex_);
  return elapsed_;
}

void LockstepClock::SleepFor(Duration d) {
  std::unique_lock lock(mutex_);
  // Zero or negative sleeps, and any sleep after Release, return without registering a deadline.
  if (d.count() <= 0 || released_) return;
  const Duration deadline = elapsed_ + d;
  deadlines_.push_back(deadline);
  changed_.notify_all();   // the advancing side may be waiting for this sleep
  changed_.wait(lock, [&] { return released_ || elapsed_ >= deadline; });
  // Removes one entry equal to this deadline, so two sleepers that share a deadline each remove
  // their own.
  deadlines_.erase(std::find(deadlines_.begin(), deadlines_.end(), deadline));
  changed_.notify_all();
}

bool LockstepClock::SettledLocked() const {
  if (released_) return true;
  const auto ahead = std::count_if(deadlines_.begin(), deadlines_.end(),
                                   [&](Duration deadline) { return deadline > elapsed_; });
  // Every busy participant sleeps with its deadline ahead, and no woken sleeper is
  // still on its way out of SleepFor.
  return static_cast<std::size_t>(ahead) == deadlines_.size() && static_cast<int>(ahead) >= busy_;
}

bool LockstepClock::WaitSettled(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return SettledLocked(); });
}

bool LockstepClock::Advance(Duration d, std::chrono::milliseconds settleTimeout) {
  {
    std::lock_guard lock(mutex_);
    // A zero or negative step leaves the time alone but still waits for settling.
    if (d.count() > 0) elapsed_ += d;
  }
  changed_.notify_all();
  return WaitSettled(settleTimeout);
}

void LockstepClock::MarkBusy() {
  std::lock_guard lock(mutex_);
  ++busy_;
}

void LockstepClock::MarkIdle() {
  {
    std::lock_guard lock(mutex_);
    if (busy_ > 0) --busy_;
  }
  changed_.notify_all();
}

void LockstepClock::Release() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  changed_.notify_all();
}

}  // namespace kelvora::platform
