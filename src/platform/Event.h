#pragma once
// Manual- and auto-reset events with timed waits, the synchronisation the drivers and
// the sender threads are written against.
#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <vector>

namespace kelvora::platform {

class Event {
 public:
  enum class Reset { Manual, Auto };
  explicit Event(Reset reset = Reset::Manual, bool initiallySet = false);
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  ~Event();

  void Set();
  void Clear();
  bool IsSet() const;
  // True when the event was set within the timeout; an auto-reset event is cleared by
  // the wait that sees it.
  bool Wait(std::chrono::milliseconds timeout);
  void Wait();

  // Waits until any of the events is set; returns its index, or -1 on time-out.
  // Auto-reset events are consumed; when several are set the lowest index wins.
  static int WaitAny(std::initializer_list<Event*> events, std::chrono::milliseconds timeout);

 private:
  struct Waiter;
  bool TryConsumeLocked();
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Waiter*> waiters_;
  Reset reset_;
  bool set_;
};

}  // namespace kelvora::platform
