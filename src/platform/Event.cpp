/*
 * Implements each event as a flag under a mutex with a condition variable. WaitAny registers a
 * stack Waiter on every event, so that Set on any of them wakes it.
 */
#include "platform/Event.h"

#include <algorithm>

namespace kelvora::platform {

// One waiter of WaitAny, registered with every event it waits on. Lock order: an
// event's mutex, then the waiter's; WaitAny never holds a waiter lock while taking an
// event's lock.
struct Event::Waiter {
  std::mutex mutex;
  std::condition_variable wake;
  bool signalled = false;
};

Event::Event(Reset reset, bool initiallySet) : reset_(reset), set_(initiallySet) {}

Event::~Event() = default;

void Event::Set() {
  std::lock_guard lock(mutex_);
  set_ = true;
  for (Waiter* waiter : waiters_) {
    std::lock_guard waiterLock(waiter->mutex);
    waiter->signalled = true;
    waiter->wake.notify_one();
  }
  // Only one waiter can consume an auto-reset event, so only one is woken.
  if (reset_ == Reset::Auto) {
    changed_.notify_one();
  } else {
    changed_.notify_all();
  }
}

void Event::Clear() {
  std::lock_guard lock(mutex_);
  set_ = false;
}

bool Event::IsSet() const {
  std::lock_guard lock(mutex_);
  return set_;
}

// Called with mutex_ held; clearing an auto-reset event here means only one of several waiters
// gets true.
bool Event::TryConsumeLocked() {
  if (!set_) return false;
  if (reset_ == Reset::Auto) set_ = false;
  return true;
}

bool Event::Wait(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (timeout.count() < 0) timeout = std::chrono::milliseconds(0);
  changed_.wait_for(lock, timeout, [&] { return set_; });
  return TryConsumeLocked();
}

void Event::Wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return set_; });
  TryConsumeLocked();
}

int Event::WaitAny(std::initializer_list<Event*> events, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + std::max(timeout, std::chrono::milliseconds(0));
  Waiter waiter;
  for (Event* event : events) {
    std::lock_guard lock(event->mutex_);
    event->waiters_.push_back(&waiter);
  }
  int found = -1;
  for (;;) {
    {
      std::lock_guard lock(waiter.mutex);
      // Clearing before the scan means a Set during the scan leaves the flag true, so the wait
      // below returns at once.
      waiter.signalled = false;
    }
    int index = 0;
    for (Event* event : events) {
      std::lock_guard lock(event->mutex_);
      if (event->TryConsumeLocked()) {
        found = index;
        break;
      }
      ++index;
    }
    if (found >= 0) break;
    std::unique_lock lock(waiter.mutex);
    // False only when the deadline passes unsignalled; a signal whose event another waiter
    // consumed loops back to scan again.
    if (!waiter.wake.wait_until(lock, deadline, [&] { return waiter.signalled; })) break;
  }
  // Deregistering is needed because waiter lives on this stack.
  for (Event* event : events) {
    std::lock_guard lock(event->mutex_);
    auto& list = event->waiters_;
    list.erase(std::remove(list.begin(), list.end(), &waiter), list.end());
  }
  return found;
}

}  // namespace kelvora::platform
