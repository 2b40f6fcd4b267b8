#pragma once
// A serial line under test that reads at the peer's pace (see LinePace): bytes cross the
// pseudo-terminal unchanged, but a read waits for the peer to act on what was written and
// then takes exactly the reply bytes that are coming, instead of racing a read time-out.
#include <memory>

#include "platform/SerialPort.h"
#include "support/LinePace.h"

namespace kelvora::test {

class PacedLine final : public platform::SerialLine {
 public:
  PacedLine(std::unique_ptr<platform::SerialLine> inner, LinePace& pace);
  bool IsOpen() const override { return inner_->IsOpen(); }
  bool Configure(const platform::LineSettings& settings) override {
    return inner_->Configure(settings);
  }
  // The driver's time-outs never come into play: nothing is waited for that is not coming.
  void SetTimeouts(const platform::Timeouts&) override {}
  void Purge() override;
  long Write(std::span<const std::uint8_t> bytes) override;
  std::string Read(std::size_t maxBytes) override;
  void Close() override { inner_->Close(); }
  bool Lost() const override { return inner_->Lost(); }

 private:
  // Exactly `count` bytes that the peer has sent (fewer only when the line failed).
  std::string Take(std::size_t count);

  std::unique_ptr<platform::SerialLine> inner_;
  LinePace& pace_;
};

}  // namespace kelvora::test
