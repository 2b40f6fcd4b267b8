#pragma once
// A line-oriented controller played on the master side of a pseudo-terminal: it splits
// what arrives into commands at CR or LF, records each one (with its terminator), and
// answers from a responder, usually a ReplyTable. Faults can be injected into the next
// replies: silence, half a reply, a reply without its line end, an over-long line,
// garbage, or a reply split in two with a pause longer than the read interval.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/LinePace.h"

namespace kelvora::test {

// Answers a command (given without its terminator); nothing means no answer at all.
using Responder = std::function<std::optional<std::string>(const std::string& command)>;

// Command to reply, changeable while the peer runs.
class ReplyTable {
 public:
  using Entries = std::map<std::string, std::string>;
  ReplyTable() = default;
  explicit ReplyTable(Entries entries) : replies_(std::move(entries)) {}
  ReplyTable(std::initializer_list<std::pair<const std::string, std::string>> entries)
      : replies_(entries) {}
  void Set(const std::string& command, const std::string& reply);
  void Remove(const std::string& command);
  std::optional<std::string> Answer(const std::string& command) const;
  Responder AsResponder() {
    return [this](const std::string& command) { return Answer(command); };
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> replies_;
};

class ScriptedPeer {
 public:
  enum class Fault {
    Silence,       // no answer
    Partial,       // the first half of the reply, the rest never comes
    Unterminated,  // the reply without its CR / LF
    OverLong,      // 1000 bytes of text without a line end instead of the reply
    Garbage,       // a line of junk bytes instead of the reply
    Split,         // the reply in two halves, the second after the driver stopped waiting
                   // (on a line without a PacedLine: 200 ms later)
  };

  ScriptedPeer(int masterFd, Responder responder);
  ~ScriptedPeer();
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;

  // The next `count` replies to commands that begin with `prefix` (any when empty).
  void InjectFault(Fault fault, int count = 1, std::string prefix = {});
  void ClearFaults();

  // Every command received so far, in order, each with its terminator.
  std::vector<std::string> Received() const;
  void ClearReceived();
  // How many received commands equal `command` (terminator included).
  int CountOf(std::string_view command) const;
  // Waits until at least `count` commands have arrived.
  bool WaitForReceived(std::size_t count, std::chrono::milliseconds timeout) const;
  // For a PacedLine on the driver's side.
  LinePace& pace() { return pace_; }

 private:
  struct PendingFault {
    Fault fault;
    int count;
    std::string prefix;
  };
  void Run();
  void Handle(const std::string& command, char terminator);
  void Send(std::string_view bytes);

  int fd_;
  Responder responder_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable received_cv_;
  std::vector<std::string> received_;
  std::vector<PendingFault> faults_;
  LinePace pace_;
  std::thread thread_;
};

}  // namespace kelvora::test
