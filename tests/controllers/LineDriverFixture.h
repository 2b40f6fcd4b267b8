#pragma once
// A line-oriented driver against a ScriptedPeer on a pseudo-terminal. The test thread
// plays the driver's worker (Configure, OpenPort, then Poll as it likes), so every
// poll's commands are complete when Poll returns; the line reads at the peer's pace.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controllers/SerialController.h"
#include "platform/SerialPortSetup.h"
#include "support/PacedLine.h"
#include "support/Pty.h"
#include "support/ScriptedPeer.h"
#include "TestFolder.h"

namespace kelvora::test {

// The driver's settings pointing at a pseudo-terminal. With `pace`, the driver's line
// reads at the peer's pace (PacedLine): a silent peer costs no read time-out and a busy
// machine cannot make an answered read time out; without, it keeps its own time-outs.
inline controllers::ControllerContext PtyContext(const TestFolder& folder, LinePace* pace = nullptr) {
  controllers::ControllerContext context;
  context.iniFile = folder.ini();
  context.programFolder = folder.path();
  if (pace != nullptr) {
    context.openLine = [pace](const platform::PortSettings& settings) {
      return std::make_unique<PacedLine>(platform::OpenConfiguredPort(settings), *pace);
    };
  }
  return context;
}

template <class Driver>
class LineDriverTest : public ::testing::Test {
 protected:
  // `responder` plays the controller; the driver is opened on the pseudo-terminal.
  void Open(Responder responder) {
    ASSERT_TRUE(pty_.ok()) << pty_.error();
    folder_.WriteIni("[Communication]\nComm Device=" + pty_.slavePath() + "\n");
    peer_ = std::make_unique<ScriptedPeer>(pty_.masterFd(), std::move(responder));
    driver_ = std::make_unique<Driver>(PtyContext(folder_, &peer_->pace()));
    driver_->Configure();
    driver_->OpenPort();
  }
  // One poll, with what the peer received during it.
  std::vector<std::string> Poll() {
    peer_->ClearReceived();
    driver_->Poll();
    return peer_->Received();
  }
  Driver& driver() { return *driver_; }
  ScriptedPeer& peer() { return *peer_; }

  PtyPair pty_;
  TestFolder folder_;
  std::unique_ptr<ScriptedPeer> peer_;
  std::unique_ptr<Driver> driver_;
};

inline bool Contains(const std::vector<std::string>& commands, const std::string& command) {
  for (const auto& c : commands) {
    if (c == command) return true;
  }
  return false;
}

inline int Count(const std::vector<std::string>& commands, const std::string& command) {
  int n = 0;
  for (const auto& c : commands) n += c == command ? 1 : 0;
  return n;
}

}  // namespace kelvora::test
