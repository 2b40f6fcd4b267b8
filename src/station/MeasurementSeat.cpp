/*
 * Reads the stored measurement set-up from the chamber ini and the calibration, and holds one
 * measurement device with its update. Apply makes both on its first call, rereads the update's
 * settings on every call, and reconfigures only when the set-up differs from the last one applied.
 * A later back-end change only logs a warning, because the device keeps the back end it was made
 * with. Serve advances the device to the clock's monotonic time.
 */
#include "station/MeasurementSeat.h"

#include <utility>

#include "daq/DaqSystem.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Log.h"
#include "platform/Text.h"

namespace kelvora::station {
namespace {

constexpr const char* kSection = "System Parameters";
// Default for "Thermocouple Type" when the ini has none.
constexpr int kThermocoupleTypeT = 5;

}  // namespace

MeasurementSetup StoredMeasurementSetup(const std::string& chamberIniPath, const config::Calibration& calibration) {
  const platform::IniFile ini(chamberIniPath);
  MeasurementSetup s;
  for (int d = 0; d < 4; ++d) {
    s.vibrationDevices[static_cast<std::size_t>(d)] = ini.GetString(kSection, platform::FormatC("VIB%d", d), "");
  }
  s.temperatureDevice = ini.GetString(kSection, "TEMP0", "");
  s.digitalDevice = ini.GetString(kSection, "DI0", "");
  s.outputDevice = ini.GetString(kSection, "OUTPUT0", "");
  // A channel is IEPE when its calibration icp value is non-zero.
  for (std::size_t c = 0; c < s.iepe.size(); ++c) s.iepe[c] = calibration.icp[c] != 0;
  s.thermocoupleIndex = ini.GetInt(kSection, "Thermocouple Type", kThermocoupleTypeT);
  // Logging is on only when the stored value is 1, or when the key is missing.
  s.logging = ini.GetInt(kSection, "Enable Logging", 1) == 1;
  daq::BackendChoice choice = daq::StoredBackendChoice(chamberIniPath);
  s.backend = std::move(choice.name);
  s.replayFile = std::move(choice.replayFile);
  s.simulatedInputsFile = ini.GetString(kSection, "Simulated Inputs File", "", 1024);
  return s;
}

MeasurementSeat::MeasurementSeat(MeasurementSeatContext context) : ctx_(std::move(context)) {}

// The update goes before the device it reads.
MeasurementSeat::~MeasurementSeat() {
  update_.reset();
  device_.reset();
}

bool MeasurementSeat::Apply(const MeasurementSetup& setup, const config::Calibration& calibration) {
  // MakeDevice runs only once, and from then on update_ exists, so the next line may dereference
  // it.
  if (!device_) MakeDevice(setup, calibration);
  update_->ReadSettings(ctx_.chamberIniPath);
  // An unchanged set-up returns false after the settings reread above, without touching the
  // device.
  if (applied_ && *applied_ == setup) return false;
  // The device keeps its first back end, so this only warns; Configure still applies the rest of
  // the set-up.
  if (applied_ && (applied_->backend != setup.backend || applied_->replayFile != setup.replayFile)) {
    platform::LogWarning("the measurement back end \"" + setup.backend +
                         "\" takes over when the program starts again");
  }
  Configure(setup);
  applied_ = setup;
  return true;
}

void MeasurementSeat::Serve() {
  // Does nothing before the first Apply, or when there is no clock.
  if (device_ && ctx_.clock) device_->Serve(ctx_.clock->Monotonic());
}

void MeasurementSeat::MakeDevice(const MeasurementSetup& setup, const config::Calibration& calibration) {
  daq::SimulatedWorld world = daq::StoredSimulatedWorld(ctx_.chamberIniPath);
  world.clock = ctx_.clock;
  world.lockStep = ctx_.lockStep;
  world.seed = ctx_.randomSeed;
  // The lambda captures the shared pointer by copy, so the back end's reader keeps the atomic
  // alive even after this seat is gone.
  world.airTemperature = [air = airTemperature_] { return air->load(); };
  std::string notice;
  std::unique_ptr<daq::DaqBackend> backend = daq::MakeDaqBackend({setup.backend, setup.replayFile}, world, notice);
  if (!notice.empty()) {
    platform::LogWarning("measurement device: " + notice);
    if (ctx_.backendNotice) ctx_.backendNotice(notice);
  }
  device_ = std::make_unique<daq::DaqSystem>(std::move(backend), ctx_.logPath, setup.logging);
  update_ = std::make_unique<daq::MeasurementUpdate>(*device_, ctx_.measurement, calibration);
}

void MeasurementSeat::Configure(const MeasurementSetup& setup) {
  daq::DaqSystem& device = *device_;
  bool vibrationPresent = true;
  // Logs a rejected device name together with the devices the machine lists, and passes the
  // acceptance on.
  const auto use = [&](bool accepted, const std::string& key, const std::string& name) {
    if (accepted) return true;
    platform::LogWarning("measurement device: " + key + " \"" + name + "\" is not on this machine (devices: " +
                         (device.deviceList().empty() ? std::string("none") : device.deviceList()) + ")");
    return false;
  };
  for (int d = 0; d < 4; ++d) {
    const std::string& name = setup.vibrationDevices[static_cast<std::size_t>(d)];
    // Any rejected vibration slot clears vibrationPresent, which becomes the update's device check
    // below.
    if (!use(device.SetVibrationDevice(d, name), platform::FormatC("VIB%d", d), name)) vibrationPresent = false;
  }
  use(device.SetTemperatureDevice(setup.temperatureDevice), "TEMP0", setup.temperatureDevice);
  use(device.SetDigitalDevice(setup.digitalDevice), "DI0", setup.digitalDevice);
  use(device.SetOutputDevice(setup.outputDevice), "OUTPUT0", setup.outputDevice);
  for (int c = 0; c < 16; ++c) device.SetIepe(c, setup.iepe[static_cast<std::size_t>(c)]);
  device.SetThermocoupleType(setup.thermocoupleIndex);
  device.SetLogging(setup.logging);
  // The configuration is requested only after every setting above has been made.
  device.RequestConfigure();

  // The device takes its channels from the first vibration name on.
  const bool vibration = !setup.vibrationDevices[0].empty();
  update_->SetKindsInUse({vibration, !setup.temperatureDevice.empty(), !setup.digitalDevice.empty(),
                          !setup.outputDevice.empty()});
  update_->SetDeviceCheck(vibrationPresent);
}

}  // namespace kelvora::station
