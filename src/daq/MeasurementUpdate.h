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
#include <memory>
#include <string>

#include "chamber/RunHooks.h"
#include "chamber/TickHandler.h"
#include "config/Settings.h"
#include "daq/CalibrationPublisher.h"
#include "daq/DigitalInputs.h"

namespace kelvora::chamber { class BlockAnalysis; class CChamberDoc; class RunEngine; }

namespace kelvora::daq {

class DaqSystem;

// The kinds of input and output the update watches, each with its notice and time-out.
enum class IoKind { Vibration, Temperature, DigitalInputs, AnalogOutput };
inline constexpr int kIoKinds = 4;

// Stop codes of the four time-outs.
namespace iostop {
inline constexpr int kTemperature = 0x2743;     // "Unable to read temperature data"
inline constexpr int kDigitalInputs = 0x2744;   // "Unable to read digital IO"
inline constexpr int kVibration = 0x2745;       // "Error reading vibration data"
inline constexpr int kAnalogOutput = 0x2746;    // "Error setting output"
}  // namespace iostop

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

// Which kinds have a device named in the set-up; a kind without one is not watched.
using IoKindsInUse = std::array<bool, kIoKinds>;

class MeasurementUpdate final : public chamber::TickHandler,
                                public chamber::MeasurementBar,
                                public daq::DigitalInputSource,
                                public CalibrationListener {
 public:
  static constexpr int kTemperatureTimeoutMs = 10000;
  static constexpr int kDigitalTimeoutMs = 10000;
  static constexpr int kOutputTimeoutMs = 10000;
  static constexpr int kDefaultIoUpdateRateMs = 5000;
  // How long a (re)configuration may take before the time-outs count again.
  static constexpr int kConfigureGraceMs = 10000;

  MeasurementUpdate(DaqSystem& device, MeasurementContext context, config::Calibration calibration = {});
  ~MeasurementUpdate() override;
  MeasurementUpdate(const MeasurementUpdate&) = delete;
  MeasurementUpdate& operator=(const MeasurementUpdate&) = delete;

  // The settings the update reads: "IO Update Rate", "Maximum Retries", "Reading
  // Averaging", and whether digital inputs are in use ("Remote Input", "Remote Test
  // Selection").
  void ReadSettings(const std::string& chamberIniPath);
  // The kinds the set-up names a device for.
  void SetKindsInUse(const IoKindsInUse& inUse) { inUse_ = inUse; }
  // False when a vibration device named in the set-up is not on this machine: a test
  // using vibration channels then cannot start.
  void SetDeviceCheck(bool passed) { deviceCheckPassed_ = passed; }
  // Another test was opened: its first temperatures are taken as they come and its
  // vibration averages start afresh.
  void DocumentChanged();

  // chamber::TickHandler: one I/O update; elapsedMs is clamped to 1..400.
  void OnControlTimer(int elapsedMs) override;

  // chamber::MeasurementBar
  bool CanAcquire() override;
  void ResetErrorCounters() override;
  void ResetAcquisitionCounters() override;

  // daq::DigitalInputSource: the last word read, kept in the document, or
  // kNoInputReading.
  int InputWord() override;

  // CalibrationListener: gains, offsets, sensitivities and the output scaling in force.
  void CalibrationChanged(const config::Calibration& calibration, bool iepeChanged) override;

  // The operator closed the notice of `kind`: the next error of that kind opens one again.
  void NoticeClosed(IoKind kind);
  // The device notice command: the text of the errors and time-outs seen so far, or a
  // line saying all is well.
  std::string NoticeText() const;
  // The manual reset command: "Manual Reset" to the log and every task configured again.
  void ManualReset();
  int timeoutCount(IoKind kind) const { return timeouts_[Index(kind)]; }
  int errorCount(IoKind kind) const { return errors_[Index(kind)]; }
  // The last volts sent to the analog output (0 before the first).
  double lastOutputVolts() const { return lastOutputVolts_; }
  int ioUpdateRateMs() const { return ioUpdateRateMs_; }

 private:
  static constexpr std::size_t Index(IoKind kind) { return static_cast<std::size_t>(kind); }
  // The device samples at the rate and block length the document analyses.
  void FollowDocumentRate(const chamber::CChamberDoc& doc);
  void CollectVibration(chamber::CChamberDoc& doc);
  void ProcessBlock(chamber::CChamberDoc& doc, int firstChannel);
  void SendOutput(const chamber::CChamberDoc& doc);
  void CollectTemperatures(chamber::CChamberDoc& doc);
  void ReadDigitalInputs(chamber::CChamberDoc& doc);
  void CheckTimeouts(const chamber::CChamberDoc& doc);
  double VibrationTimeoutMs(const chamber::CChamberDoc& doc) const;
  // A negative result other than "samples no longer available": counted, and shown
  // once per kind until its notice is closed.
  void ReportError(IoKind kind, int code);
  void HandleTimeout(IoKind kind);
  bool AnyVibrationChannelInUse(const chamber::CChamberDoc& doc) const;

  DaqSystem& device_;
  MeasurementContext ctx_;
  config::Calibration calibration_;
  std::unique_ptr<chamber::BlockAnalysis> analysis_;
  IoKindsInUse inUse_{};
  bool deviceCheckPassed_ = true;

  int ioUpdateRateMs_ = kDefaultIoUpdateRateMs;
  int maximumRetries_ = 1;
  double rmsSmoothing_ = 0.0;
  bool digitalInputsWanted_ = false;

  double requestedRate_ = 0.0;
  int requestedBlock_ = 0;
  double collectionMs_ = 0.0;
  double configuringMs_ = 0.0;
  std::array<double, kIoKinds> silentMs_{};   // since each kind last delivered
  std::array<int, kIoKinds> timeouts_{};
  std::array<int, kIoKinds> errors_{};
  std::array<bool, kIoKinds> noticeOpen_{};
  std::array<std::string, kIoKinds> lastProblem_{};
  std::array<double, 16> dcOffset_{};
  bool firstTemperature_ = true;
  double lastOutputVolts_ = 0.0;
};

}  // namespace kelvora::daq
