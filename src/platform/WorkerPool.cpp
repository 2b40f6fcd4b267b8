/*
 * Runs an indexed job on the calling thread plus the workers: RunErased publishes the call, job
 * and count under mutex_ and bumps generation_ to wake the workers, and each participant claims
 * indices from the atomic next_ until count_ is reached. busy_ counts workers still draining, the
 * caller waits on done_ until it reaches zero, and runMutex_ lets only one run use these shared
 * fields at a time.
 */
#include "platform/WorkerPool.h"

#include <algorithm>

namespace kelvora::platform {

WorkerPool::WorkerPool(int threads) {
  // The calling thread takes slot 0, so a pool for 4 threads starts 3 workers in slots 1..3;
  // asking for 0 or 1 starts none.
  const int workers = std::max(threads, 1) - 1;
  workers_.reserve(static_cast<std::size_t>(workers));
  for (int slot = 1; slot <= workers; ++slot) workers_.emplace_back([this, slot] { WorkerLoop(slot); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

int WorkerPool::DefaultThreads() {
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void WorkerPool::RunErased(int count, Call call, void* job) {
  if (count <= 0) return;
  if (workers_.empty() || count == 1) {
    for (int i = 0; i < count; ++i) call(job, i, 0);
    return;
  }
  std::lock_guard run(runMutex_);
  {
    std::lock_guard lock(mutex_);
    call_ = call;
    job_ = job;
    count_ = count;
    next_.store(0, std::memory_order_relaxed);
    busy_ = static_cast<int>(workers_.size());
    ++generation_;
  }
  wake_.notify_all();
  Drain(0);
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return busy_ == 0; });
}

void WorkerPool::Drain(int slot) {
  for (int i = next_.fetch_add(1, std::memory_order_relaxed); i < count_;
       i = next_.fetch_add(1, std::memory_order_relaxed)) {
    call_(job_, i, slot);
  }
}

void WorkerPool::WorkerLoop(int slot) {
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
    }
    Drain(slot);
    std::lock_guard lock(mutex_);
    if (--busy_ == 0) done_.notify_one();
  }
}

}  // namespace kelvora::platform
