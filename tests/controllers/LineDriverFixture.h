#pragma once
// A line-oriented driver against a ScriptedPeer on a pseudo-terminal. The test thread
// plays the driver's worker (Configure, OpenPort, then Poll as it likes), so every
// poll's commands are complete when Poll returns.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controllers/SerialController.h"
#include "platform/SerialPortSetup.h"
#include "support/Pty.h"
#include "support/ScriptedPeer.h"
#include "TestFolder.h"

namespace kelvora::test {

// The driver's own line with shorter read time-outs, so a silent peer costs tens of
// milliseconds per read instead of seconds; bytes cross the pseudo-terminal unchanged.
class QuickLine final : public platform::SerialLine {
 public:
  explicit QuickLine(std::unique_ptr<platform::SerialLine> inner) : inner_(std::move(inner)) {
    SetTimeouts({});
  }
  bool IsOpen() const override { return inner_->IsOpen(); }
  bool Configure(const platform::LineSettings& settings) override {
    return inner_->Configure(settings);
  }
  void SetTimeouts(const platform::Timeouts& requested) override {
    platform::Timeouts t = requested;
    t.readIntervalMs = 15;
    t.readPerByteMs = 0;
    t.readConstantMs = 60;
    inner_->SetTimeouts(t);
  }
  void Purge() override { inner_->Purge(); }
  long Write(std::span<const std::uint8_t> bytes) override { return inner_->Write(bytes); }
  std::string Read(std::size_t maxBytes) override { return inner_->Read(maxBytes); }
  void Close() override { inner_->Close(); }

 private:
  std::unique_ptr<platform::SerialLine> inner_;
};

inline controllers::ControllerContext PtyContext(const TestFolder& folder, bool quick = true) {
  controllers::ControllerContext context;
  context.iniFile = folder.ini();
  context.programFolder = folder.path();
  if (quick) {
    context.openLine = [](const platform::PortSettings& settings) {
      return std::make_unique<QuickLine>(platform::OpenConfiguredPort(settings));
    };
  }
  return context;
}

template <class Driver>
class LineDriverTest : public ::testing::Test {
 protected:
  // `responder` plays the controller; the driver is opened on the pseudo-terminal.
  void Open(Responder responder, bool quick = true) {
    ASSERT_TRUE(pty_.ok()) << pty_.error();
    folder_.WriteIni("[Communication]\nComm Device=" + pty_.slavePath() + "\n");
    peer_ = std::make_unique<ScriptedPeer>(pty_.masterFd(), std::move(responder));
    driver_ = std::make_unique<Driver>(PtyContext(folder_, quick));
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
