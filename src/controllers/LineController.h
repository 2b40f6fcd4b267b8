#pragma once
// What the line-oriented (ASCII) controllers share: the poll rotation, the first-poll
// flag, one command / reply exchange with the framing of the protocol, retries, and the
// port set-ups of the quicker controllers.
#include <chrono>
#include <string>
#include <string_view>

#include "controllers/SerialController.h"
#include "controllers/ascii/ReplyAssembler.h"

namespace kelvora::controllers {

class CLineController : public CSerialController {
 public:
  explicit CLineController(const ControllerContext& context) : CSerialController(context) {}

 protected:
  // Slow reads are spread over a rotation of twelve polls.
  static constexpr int kPhases = 12;
  // Set points closer than this to the one held are not written again.
  static constexpr float kSetPointTolerance = 0.05f;

  // Advances pollPhase (0..11) at the start of a poll.
  void AdvancePhase() { pollPhase_ = (pollPhase_ + 1) % kPhases; }
  int pollPhase() const { return pollPhase_; }
  bool firstPoll() const { return firstPoll_; }
  void EndFirstPoll() { firstPoll_ = false; }
  // True on the rotation's `phase` and on the first poll.
  bool Due(int phase) const { return firstPoll_ || pollPhase_ == phase; }

  // Sends a command. Lines left unread from an earlier exchange are dropped first, so
  // they are never taken for this command's answer.
  void Send(std::string_view command);
  // The next reply as `frameEnd` frames it; `fallback` when none came.
  std::string NextReply(const ascii::FrameEnd& frameEnd, std::string_view fallback);

  // Runs `exchange` until it succeeds, at most `attempts` times; counts one error when
  // every attempt failed.
  template <typename Exchange>
  bool Attempt(int attempts, Exchange&& exchange) {
    for (int i = 0; i < attempts; ++i) {
      if (exchange()) return true;
    }
    ++errorCount;
    return false;
  }

  void Wait(std::chrono::milliseconds pause);

  // JC Systems, Navigator and SystemsPlus answer quickly: 50 ms between bytes and
  // 6 ms per byte + 50 ms for a read.
  void UseQuickTimeouts();
  // Navigator and SystemsPlus run XON/XOFF in both directions with RTS on.
  void UseXonXoffAndRts();
  // What Navigator and SystemsPlus share: their port set-up and their capabilities
  // (two temperatures, humidity, eight event outputs).
  void OpenFlowControlledPort();
  void ConfigureTemperaturesAndHumidity(int kind);

 private:
  ascii::ReplyAssembler assembler_;
  int pollPhase_ = 0;
  bool firstPoll_ = true;
};

// Which event outputs must be written. An output whose real state is not known (at the
// start, or after a clear) is written whatever the program believes it to be, so every
// output ends up in the state the profile wants.
class EventSync {
 public:
  explicit EventSync(int outputMask) : mask_(outputMask) {}
  void ForgetAll() { unknown_ = mask_; }
  void Known(int bits) { unknown_ &= ~bits; }
  // Outputs to write: those that differ or whose state is not known.
  int ToWrite(int events, int wanted) const { return ((events ^ wanted) | unknown_) & mask_; }

 private:
  int mask_;
  int unknown_ = 0;
};

}  // namespace kelvora::controllers
