#pragma once
// A pseudo-terminal pair for protocol tests: the code under test opens the slave path
// as its serial port; the test plays the peer on the master side. Both sides start in
// raw mode, so bytes cross unchanged through a real line discipline.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <termios.h>

namespace kelvora::test {

class PtyPair {
 public:
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  // False when the pair could not be made (the reason is in error()).
  bool ok() const { return master_ >= 0; }
  const std::string& error() const { return error_; }

  int masterFd() const { return master_; }
  // Device path of the slave side, e.g. "/dev/pts/7": give it to the code under test.
  const std::string& slavePath() const { return slavePath_; }

  // Peer side reads. Read returns what has arrived once the first bytes came and no
  // more followed for `quiet` (or `maxBytes` were read); empty when nothing came
  // within `timeout`.
  std::string Read(std::size_t maxBytes, std::chrono::milliseconds timeout,
                   std::chrono::milliseconds quiet = std::chrono::milliseconds(50));
  // Reads until exactly `count` bytes arrived or `timeout` passed; returns what came.
  std::string ReadExactly(std::size_t count, std::chrono::milliseconds timeout);
  // Reads until `terminator` has arrived (included in the result) or `timeout` passed.
  std::string ReadUntil(std::string_view terminator, std::chrono::milliseconds timeout);
  // Peer side write; false when not every byte could be written.
  bool Write(std::string_view bytes);

  // The terminal settings the slave side has now (what the code under test applied).
  bool SlaveSettings(termios& settings) const;

  // Closes the master side: the line vanishes under the code under test.
  void ClosePeer();

 private:
  int master_ = -1;
  int slave_ = -1;  // held open so the master side keeps working between opens
  std::string slavePath_;
  std::string error_;
};

}  // namespace kelvora::test
