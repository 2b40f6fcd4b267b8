#pragma once
// Wall time and monotonic time behind one interface, so a test or a dry run can put
// the whole program on a virtual clock that runs many times real time.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace kelvora::platform {

class Clock {
 public:
  using WallTime = std::chrono::system_clock::time_point;
  using Duration = std::chrono::milliseconds;
  virtual ~Clock() = default;
  virtual WallTime Now() const = 0;
  // Milliseconds since an arbitrary start; never goes backwards.
  virtual Duration Monotonic() const = 0;
  // Sleeps for `d` of this clock's time.
  virtual void SleepFor(Duration d) = 0;
};

class RealClock final : public Clock {
 public:
  WallTime Now() const override;
  Duration Monotonic() const override;
  void SleepFor(Duration d) override;
};

// Time moves only by Advance. SleepFor blocks until Advance has moved the clock past
// the sleeper's deadline (or Release was called), so a driver thread that paces itself
// with the clock follows the virtual time exactly.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(WallTime start = WallTime{});
  WallTime Now() const override;
  Duration Monotonic() const override;
  void SleepFor(Duration d) override;
  void Advance(Duration d);
  // Wakes every sleeper at once and makes later sleeps return immediately (shutdown).
  void Release();
  // Threads inside SleepFor right now. A dry run advances the clock once every worker is
  // asleep, so that a step never lands before a worker has started its wait.
  std::size_t Sleepers() const;
  // Waits (real time) until at least `count` threads sleep; false on time-out.
  bool WaitForSleepers(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  WallTime start_;
  std::size_t sleepers_ = 0;
  Duration elapsed_{0};
  bool released_ = false;
};

}  // namespace kelvora::platform
