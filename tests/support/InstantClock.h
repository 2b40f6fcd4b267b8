#pragma once
// A clock whose sleeps return at once and are only added up: protocol tests keep the
// pacing a driver asks for (and can check it) without waiting for it.
#include <atomic>
#include <chrono>

#include "platform/Clock.h"

namespace kelvora::test {

class InstantClock final : public platform::Clock {
 public:
  WallTime Now() const override { return WallTime{} + Monotonic(); }
  Duration Monotonic() const override { return Duration(slept_.load()); }
  void SleepFor(Duration d) override {
    slept_ += d.count();
    sleeps_ += 1;
  }
  // Everything asked for so far, and in how many sleeps.
  Duration Slept() const { return Duration(slept_.load()); }
  int Sleeps() const { return sleeps_.load(); }

 private:
  std::atomic<long long> slept_{0};
  std::atomic<int> sleeps_{0};
};

}  // namespace kelvora::test
