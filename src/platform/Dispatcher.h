#pragma once
// Runs work on the user-interface thread: the poll-done notification of a driver's
// worker is posted here. The desktop program queues into the Qt event loop; the CLI
// and tests use QueueDispatcher and drain it from their main loop.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace kelvora::platform {

class Dispatcher {
 public:
  virtual ~Dispatcher() = default;
  // Thread-safe; `work` runs later on the user-interface thread.
  virtual void Post(std::function<void()> work) = 0;
};

class QueueDispatcher final : public Dispatcher {
 public:
  void Post(std::function<void()> work) override;
  // Runs everything queued so far on the calling thread; returns how many ran.
  std::size_t Drain();
  // Waits up to `timeout` for work, then drains; returns how many ran.
  std::size_t WaitAndDrain(std::chrono::milliseconds timeout);

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace kelvora::platform
