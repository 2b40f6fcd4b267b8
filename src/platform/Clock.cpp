/*
 * Implements the real clock by passing calls to the system and steady clocks, and the virtual
 * clock whose time moves only when Advance adds to elapsed_. One mutex and condition variable
 * guard elapsed_, the sleeper count and the release flag.
 */
#include "platform/Clock.h"

#include <thread>

namespace kelvora::platform {

Clock::WallTime RealClock::Now() const { return std::chrono::system_clock::now(); }

Clock::Duration RealClock::Monotonic() const {
  return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

void RealClock::SleepFor(Duration d) {
  if (d.count() > 0) std::this_thread::sleep_for(d);
}

VirtualClock::VirtualClock(WallTime start) : start_(start) {}

Clock::WallTime VirtualClock::Now() const {
  std::lock_guard lock(mutex_);
  return start_ + std::chrono::duration_cast<WallTime::duration>(elapsed_);
}

Clock::Duration VirtualClock::Monotonic() const {
  std::lock_guard lock(mutex_);
  return elapsed_;
}

void VirtualClock::SleepFor(Duration d) {
  std::unique_lock lock(mutex_);
  if (d.count() <= 0) return;
  // SleepFor counts itself and notifies before waiting, so WaitForSleepers sees it. For example,
  // at elapsed 100 ms a 50 ms sleep returns once Advance brings elapsed to 150.
  const Duration deadline = elapsed_ + d;
  ++sleepers_;
  changed_.notify_all();
  changed_.wait(lock, [&] { return released_ || elapsed_ >= deadline; });
  --sleepers_;
}

std::size_t VirtualClock::Sleepers() const {
  std::lock_guard lock(mutex_);
  return sleepers_;
}

bool VirtualClock::WaitForSleepers(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return sleepers_ >= count; });
}

void VirtualClock::Advance(Duration d) {
  {
    std::lock_guard lock(mutex_);
    // Non-positive steps are ignored, so Monotonic never goes backwards.
    if (d.count() > 0) elapsed_ += d;
  }
  changed_.notify_all();
}

void VirtualClock::Release() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  changed_.notify_all();
}

}  // namespace kelvora::platform
