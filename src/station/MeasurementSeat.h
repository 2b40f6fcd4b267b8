#pragma once
// The measurement device as the station holds it: the stored I/O set-up, the back end
// it names, the one DaqSystem (made when the set-up is first applied and kept for the
// station's life) and its I/O update. A changed set-up is applied to the same device;
// only another back end waits for the next start of the program.
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "config/Settings.h"
#include "daq/BackendChoice.h"
#include "daq/MeasurementUpdate.h"

namespace kelvora::platform { class Clock; }

namespace kelvora::station {

// What [System Parameters] and the calibration say about the device.
struct MeasurementSetup {
  std::array<std::string, 4> vibrationDevices;   // "VIB0".."VIB3"
  std::string temperatureDevice;                 // "TEMP0"
  std::string digitalDevice;                     // "DI0"
  std::string outputDevice;                      // "OUTPUT0"
  std::array<bool, 16> iepe{};                   // [System Calibration] "ICP Ch%d"
  int thermocoupleIndex = 5;                     // "Thermocouple Type"
  bool logging = true;                           // "Enable Logging"
  std::string backend;                           // "Measurement Backend" (the default resolved)
  std::string replayFile;                        // "Replay File"
  std::string simulatedInputsFile;               // "Simulated Inputs File"
  friend bool operator==(const MeasurementSetup&, const MeasurementSetup&) = default;
};

MeasurementSetup StoredMeasurementSetup(const std::string& chamberIniPath, const config::Calibration& calibration);

struct MeasurementSeatContext {
  platform::Clock* clock = nullptr;        // the simulated device's pacing
  // A dry run on a virtual clock: the simulated device runs in step with it (Serve).
  bool lockStep = false;
  unsigned randomSeed = 1;                 // the simulated device's noise
  std::string logPath;                     // the device log, "NIcDaq.txt" in the program folder
  std::string chamberIniPath;
  daq::MeasurementContext measurement;
  // A back end that cannot work says why, once.
  std::function<void(const std::string& text)> backendNotice;
};

class MeasurementSeat {
 public:
  explicit MeasurementSeat(MeasurementSeatContext context);
  ~MeasurementSeat();
  MeasurementSeat(const MeasurementSeat&) = delete;
  MeasurementSeat& operator=(const MeasurementSeat&) = delete;

  // Makes the device on the first call; afterwards sets it up again only when the set-up
  // changed. The update's settings are read again every time. True when the device was
  // (re)configured.
  bool Apply(const MeasurementSetup& setup, const config::Calibration& calibration);

  // Lock step: before each tick, the device's configuration and the blocks due by now.
  void Serve();

  // The chamber's air temperature (°C) the simulated thermocouples follow; any thread.
  void SetAirTemperature(double celsius) { airTemperature_->store(celsius); }

  daq::DaqSystem* device() const { return device_.get(); }
  daq::MeasurementUpdate* update() const { return update_.get(); }

 private:
  void MakeDevice(const MeasurementSetup& setup, const config::Calibration& calibration);
  void Configure(const MeasurementSetup& setup);

  MeasurementSeatContext ctx_;
  // Shared with the back end's thread, which may outlive nothing of ours but reads it.
  std::shared_ptr<std::atomic<double>> airTemperature_ = std::make_shared<std::atomic<double>>(25.0);
  std::optional<MeasurementSetup> applied_;
  std::unique_ptr<daq::DaqSystem> device_;
  std::unique_ptr<daq::MeasurementUpdate> update_;
};

}  // namespace kelvora::station
