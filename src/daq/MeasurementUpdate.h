#pragma once
// The I/O update of the measurement bar, run on every tick of the main cycle: collects
// the newest vibration block and thermocouple readings from the measurement device,
// calibrates and smooths them into the open test's document, runs the per-block
// vibration analysis, drives the analog output from the measured levels, reads the
// digital-input word, and handles each kind's time-out (reconfigure, and after
// "Maximum Retries" stop the running test with its stop code). Errors reach the
// operator as one non-modal notice per kind until that notice is closed.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "app/MainCycle.h"
#include "automation/DigitalInputs.h"
#include "chamber/RunHooks.h"

namespace kelvora::chamber { class CChamberDoc; class RunEngine; }

namespace kelvora::daq {

class DaqSystem;

// The kinds of input and output the update watches, each with its notice and time-out.
enum class IoKind { Vibration, Temperature, DigitalInputs, AnalogOutput };
inline constexpr int kIoKinds = 4;

// What the update needs of the running chamber; every member may be empty.
struct MeasurementContext {
  std::function<chamber::CChamberDoc*()> document;  // the open test's document
  std::function<chamber::RunEngine*()> engine;      // to stop the running test after a time-out
  std::function<int()> controllerTempChannels;      // channels the controller measures itself
  // The vibration link supplies channels 0..7: the device's channels start at 8.
  std::function<bool()> vibrationLinkSuppliesChannels;
  // Opens a non-modal notice (the front end's notice window; headless: the log).
  std::function<void(IoKind kind, const std::string& text)> showNotice;
};

class MeasurementUpdate final : public app::TickHandler,
                                public chamber::MeasurementBar,
                                public automation::DigitalInputSource {
 public:
  MeasurementUpdate(DaqSystem& device, MeasurementContext context);

  // The settings the update reads: "IO Update Rate", "Maximum Retries", the output
  // scale, factor, offset and bias, whether digital inputs are in use.
  void ReadSettings(const std::string& chamberIniPath);

  // app::TickHandler: one I/O update; elapsedMs is clamped to 1..400.
  void OnControlTimer(int elapsedMs) override;

  // chamber::MeasurementBar
  bool CanAcquire() override;
  void ResetErrorCounters() override;
  void ResetAcquisitionCounters() override;

  // automation::DigitalInputSource: the last word read, or kNoInputReading.
  int InputWord() override;

  // The operator closed the notice of `kind`: the next error of that kind opens one again.
  void NoticeClosed(IoKind kind);
  // The device notice command: the text of the errors and time-outs seen so far, or a
  // line saying all is well.
  std::string NoticeText() const;
  // The manual reset command: "Manual Reset" to the log and every task configured again.
  void ManualReset();
  int timeoutCount(IoKind kind) const { return timeouts_[static_cast<int>(kind)]; }

 private:
  DaqSystem& device_;
  MeasurementContext ctx_;
  std::array<int, kIoKinds> timeouts_{};
};

}  // namespace kelvora::daq
