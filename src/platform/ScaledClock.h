#pragma once
// Real time run faster by a constant factor: a demonstration or a screenshot shows a
// simulated test of half an hour in half a minute. Wall time starts at the real time of
// construction and then moves `scale` times as fast; sleeps shrink by the same factor.
#include <chrono>

#include "platform/Clock.h"

namespace kelvora::platform {

class ScaledClock final : public Clock {
 public:
  explicit ScaledClock(double scale);
  WallTime Now() const override;
  Duration Monotonic() const override;
  void SleepFor(Duration d) override;
  double scale() const { return scale_; }

 private:
  std::chrono::steady_clock::duration Scaled() const;

  double scale_;
  WallTime wallStart_;
  std::chrono::steady_clock::time_point steadyStart_;
};

}  // namespace kelvora::platform
