/*
 * A background thread reads the master descriptor, cuts commands at CR or LF, records them, and
 * answers through the responder, spoiling a reply when an injected fault's prefix matches.
 * received_ and faults_ share mutex_, with received_cv_ waking waiters. The LinePace hears of
 * every byte consumed and sent, and its sender is Send, so held halves go out the same way.
 */
#include "support/ScriptedPeer.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace kelvora::test {

void ReplyTable::Set(const std::string& command, const std::string& reply) {
  std::lock_guard lock(mutex_);
  replies_[command] = reply;
}

void ReplyTable::Remove(const std::string& command) {
  std::lock_guard lock(mutex_);
  replies_.erase(command);
}

std::optional<std::string> ReplyTable::Answer(const std::string& command) const {
  std::lock_guard lock(mutex_);
  const auto it = replies_.find(command);
  if (it == replies_.end()) return std::nullopt;
  return it->second;
}

ScriptedPeer::ScriptedPeer(int masterFd, Responder responder)
    : fd_(masterFd), responder_(std::move(responder)) {
  pace_.SetSender([this](std::string_view bytes) { Send(bytes); });
  thread_ = std::thread([this] { Run(); });
}

ScriptedPeer::~ScriptedPeer() {
  // stop_ ends the Run loop within one 20 ms poll and stops any Send in progress, so join does not
  // hang on a blocked write.
  stop_ = true;
  thread_.join();
}

void ScriptedPeer::InjectFault(Fault fault, int count, std::string prefix) {
  std::lock_guard lock(mutex_);
  faults_.push_back({fault, count, std::move(prefix)});
}

void ScriptedPeer::ClearFaults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

std::vector<std::string> ScriptedPeer::Received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

void ScriptedPeer::ClearReceived() {
  std::lock_guard lock(mutex_);
  received_.clear();
}

int ScriptedPeer::CountOf(std::string_view command) const {
  std::lock_guard lock(mutex_);
  // Compares whole entries, so the terminator must be given: "A\r" does not match "A\n".
  return static_cast<int>(std::count(received_.begin(), received_.end(), command));
}

bool ScriptedPeer::WaitForReceived(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return received_cv_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
}

void ScriptedPeer::Run() {
  std::string command;
  while (!stop_) {
    pollfd p{fd_, POLLIN, 0};
    // The short wait only bounds how long the destructor waits for this thread.
    const int n = ::poll(&p, 1, 20);
    if (n <= 0 || !(p.revents & POLLIN)) continue;
    char buffer[512];
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got <= 0) continue;
    for (ssize_t i = 0; i < got; ++i) {
      const char c = buffer[i];
      if (c != '\r' && c != '\n') {
        command += c;
        continue;
      }
      // A line end with nothing before it is dropped, so any run of CR and LF yields one command
      // and never an empty one.
      if (command.empty()) continue;  // the LF of a CR LF
      Handle(command, c);
      command.clear();
    }
    // Counted after the whole chunk, so bytes of a command still being collected also count as
    // acted upon.
    pace_.Consumed(static_cast<std::size_t>(got));
  }
}

void ScriptedPeer::Handle(const std::string& command, char terminator) {
  std::optional<PendingFault> fault;
  {
    std::lock_guard lock(mutex_);
    received_.push_back(command + terminator);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
      // rfind at position 0 tests for a prefix, and an empty prefix matches every command. Only
      // the first match is used; it is erased once its count reaches zero, so a count of 0 or less
      // still fires once.
      if (command.rfind(it->prefix, 0) != 0) continue;
      fault = *it;
      if (--it->count <= 0) faults_.erase(it);
      break;
    }
  }
  received_cv_.notify_all();

  // Called outside mutex_; the fault is used up even when the responder gives no answer.
  std::optional<std::string> reply = responder_(command);
  if (!reply) return;
  if (!fault) {
    Send(*reply);
    return;
  }
  switch (fault->fault) {
    case Fault::Silence:
      break;
    case Fault::Partial:
      Send(std::string_view(*reply).substr(0, reply->size() / 2));
      break;
    case Fault::Unterminated: {
      const std::size_t end = reply->find_last_not_of("\r\n");
      Send(std::string_view(*reply).substr(0, end == std::string::npos ? 0 : end + 1));
      break;
    }
    case Fault::OverLong:
      Send(std::string(1000, '7'));
      break;
    case Fault::Garbage:
      Send("\x01\xfe#%&=\r\n");
      break;
    case Fault::Split: {
      const std::size_t half = reply->size() / 2;
      Send(std::string_view(*reply).substr(0, half));
      if (pace_.Attached()) {
        pace_.Hold(reply->substr(half));
      } else {
        // This sleep runs on the reader thread, so no further commands are read in the meantime.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Send(std::string_view(*reply).substr(half));
      }
      break;
    }
  }
}

void ScriptedPeer::Send(std::string_view bytes) {
  while (!bytes.empty() && !stop_) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      pace_.Sent(static_cast<std::size_t>(n));
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return;
    } else {
      pollfd p{fd_, POLLOUT, 0};
      ::poll(&p, 1, 20);
    }
  }
}

}  // namespace kelvora::test
