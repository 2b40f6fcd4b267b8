#pragma once
// A few threads kept for the pool's life that share out numbered pieces of work:
// Run(count, job) calls job(index, slot) for every index in 0..count-1, on the workers
// and the calling thread together, and returns when all are done. Nothing is started or
// allocated per Run, so a path that runs for every acquisition block can use it.
//
// `slot` (0..Threads()-1) names the thread running the piece, for per-thread scratch:
// the caller is slot 0. Which index lands on which slot varies from run to run, so a
// piece must write only what belongs to its own index. Jobs must not throw, and must
// not call Run of the same pool (the nested run would wait for itself).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace kelvora::platform {

class WorkerPool {
 public:
  // `threads` counts the calling thread: 1 runs everything on the caller, with no worker.
  explicit WorkerPool(int threads = DefaultThreads());
  ~WorkerPool();   // stops and joins the workers
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int Threads() const { return static_cast<int>(workers_.size()) + 1; }

  template <typename Job>
  void Run(int count, Job&& job) {
    using Plain = std::remove_reference_t<Job>;
    RunErased(count, [](void* j, int index, int slot) { (*static_cast<Plain*>(j))(index, slot); },
              const_cast<void*>(static_cast<const void*>(&job)));
  }

  // The processors this machine offers, at least 1.
  static int DefaultThreads();

 private:
  using Call = void (*)(void* job, int index, int slot);
  void RunErased(int count, Call call, void* job);
  void Drain(int slot);
  void WorkerLoop(int slot);

  std::vector<std::thread> workers_;
  std::mutex runMutex_;   // one Run at a time when several threads share the pool
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::uint64_t generation_ = 0;   // counts runs; a worker wakes when it changes
  bool stopping_ = false;
  int busy_ = 0;                   // workers still inside the current run
  // The current run, written before generation_ moves on and read by the workers after.
  Call call_ = nullptr;
  void* job_ = nullptr;
  int count_ = 0;
  std::atomic<int> next_{0};
};

}  // namespace kelvora::platform
