/*
 * Keeps the four byte counts and the held reply of a test line under one mutex, so the peer's
 * thread and the driver's thread can each update their own side. Only Consumed wakes WaitSettled,
 * since settling depends only on consumed catching up with written.
 */
#include "support/LinePace.h"

#include <utility>

namespace kelvora::test {

void LinePace::SetSender(Sender send) {
  std::lock_guard lock(mutex_);
  send_ = std::move(send);
}

void LinePace::Consumed(std::size_t count) {
  {
    std::lock_guard lock(mutex_);
    consumed_ += count;
  }
  changed_.notify_all();
}

void LinePace::Sent(std::size_t count) {
  std::lock_guard lock(mutex_);
  sent_ += count;
}

void LinePace::Hold(std::string bytes) {
  std::lock_guard lock(mutex_);
  held_ += bytes;
}

bool LinePace::Attached() const {
  std::lock_guard lock(mutex_);
  return attached_;
}

void LinePace::Attach() {
  std::lock_guard lock(mutex_);
  attached_ = true;
}

void LinePace::Wrote(std::size_t count) {
  std::lock_guard lock(mutex_);
  written_ += count;
}

bool LinePace::WaitSettled(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // The predicate is checked before any wait, so a line already settled, including one with
  // nothing written, returns true at once.
  return changed_.wait_for(lock, limit, [this] { return consumed_ >= written_; });
}

std::size_t LinePace::Pending() const {
  std::lock_guard lock(mutex_);
  return sent_ - read_;
}

void LinePace::Read(std::size_t count) {
  std::lock_guard lock(mutex_);
  read_ += count;
}

void LinePace::ReleaseHeld() {
  std::string bytes;
  Sender send;
  {
    std::lock_guard lock(mutex_);
    if (held_.empty() || !send_) return;
    // Taken under the lock but sent after it, because the sender calls Sent, which locks this same
    // mutex.
    bytes = std::exchange(held_, {});
    send = send_;
  }
  // The sender counts what it wrote through Sent().
  send(bytes);
}

}  // namespace kelvora::test
