/*
 * Scales the elapsed steady time by a fixed factor and adds it to the wall time taken at
 * construction. Now and Monotonic therefore move scale times as fast, unaffected by later changes
 * to the system clock.
 */
#include "platform/ScaledClock.h"

#include <algorithm>
#include <thread>

namespace kelvora::platform {

ScaledClock::ScaledClock(double scale)
    : scale_(std::clamp(scale, 0.001, 100000.0)),
      wallStart_(std::chrono::system_clock::now()),
      steadyStart_(std::chrono::steady_clock::now()) {}

std::chrono::steady_clock::duration ScaledClock::Scaled() const {
  const auto real = std::chrono::steady_clock::now() - steadyStart_;
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(real * scale_);
}

Clock::WallTime ScaledClock::Now() const {
  return wallStart_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(Scaled());
}

Clock::Duration ScaledClock::Monotonic() const {
  return std::chrono::duration_cast<Duration>(Scaled());
}

void ScaledClock::SleepFor(Duration d) {
  std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(d.count() / scale_));
}

}  // namespace kelvora::platform
