/*
 * Queues posted work under a mutex and runs it in batches on the draining thread; a condition
 * variable wakes WaitAndDrain when work arrives.
 */
#include "platform/Dispatcher.h"

namespace kelvora::platform {

void QueueDispatcher::Post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
  }
  ready_.notify_all();
}

std::size_t QueueDispatcher::Drain() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    // Swapping takes the whole queue at once, so work posted during the batch waits for the next
    // drain.
    batch.swap(queue_);
  }
  // Run outside the lock: work may post more work.
  for (auto& work : batch) {
    if (work) work();
  }
  return batch.size();
}

std::size_t QueueDispatcher::WaitAndDrain(std::chrono::milliseconds timeout) {
  {
    std::unique_lock lock(mutex_);
    ready_.wait_for(lock, timeout, [&] { return !queue_.empty(); });
  }
  return Drain();
}

}  // namespace kelvora::platform
