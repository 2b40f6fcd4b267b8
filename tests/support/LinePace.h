#pragma once
// What the two ends of a test line know of each other, so the driver's side waits for
// the peer instead of for a clock: how many bytes the driver wrote and the peer has taken
// and answered (or chosen to leave unanswered), and how many reply bytes are on their way.
// A read on a PacedLine then takes exactly the bytes that are coming and returns at once
// when none are, whatever the machine's load: a silent peer costs no time-out and a busy
// machine cannot make an answered read time out.
//
// A reply held back (the second half of a split reply, a late reply behind line noise)
// goes out once the driver has stopped waiting for more: at its next read that finds
// nothing, its next write or purge. That is when a late reply would come on a real line.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace kelvora::test {

class LinePace {
 public:
  using Sender = std::function<void(std::string_view bytes)>;

  // The peer's side. `send` writes bytes to the line (used for held replies).
  void SetSender(Sender send);
  // `count` bytes taken from the line and acted upon (replies already sent).
  void Consumed(std::size_t count);
  // `count` reply bytes written to the line.
  void Sent(std::size_t count);
  // Bytes to send once the driver has stopped waiting (see above). Without a paced line
  // attached there is no one to say when: the caller falls back to a pause.
  void Hold(std::string bytes);
  bool Attached() const;

  // The driver's side (PacedLine).
  void Attach();
  void Wrote(std::size_t count);
  // Waits until the peer has acted on every byte written; false after `limit`.
  bool WaitSettled(std::chrono::milliseconds limit);
  // Reply bytes sent and not yet read.
  std::size_t Pending() const;
  void Read(std::size_t count);
  // The driver stopped waiting for more: a held reply goes out now.
  void ReleaseHeld();

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Sender send_;
  bool attached_ = false;
  std::size_t written_ = 0;
  std::size_t consumed_ = 0;
  std::size_t sent_ = 0;
  std::size_t read_ = 0;
  std::string held_;
};

}  // namespace kelvora::test
