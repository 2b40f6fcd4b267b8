#pragma once
// Waits for a condition that another thread makes true, checking it every 2 ms.
#include <chrono>
#include <functional>
#include <thread>

namespace kelvora::test {

// True once `done` holds; false when `limit` passed first.
inline bool PollUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace kelvora::test
