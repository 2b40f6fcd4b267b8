#pragma once
// A measurement device without hardware, so the whole program runs on a bench and in
// dry runs: four devices "SimDAQ1" to "SimDAQ4", each with 16 analog inputs, 2 analog
// outputs and one digital port. A voltage input is an accelerometer of the nominal
// sensitivity shaken at the set level and spectrum; a thermocouple follows the chamber's
// air temperature with a first-order lag and a little noise; the digital port reads the
// word in the inputs file; an output keeps what it was sent.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "daq/BackendChoice.h"
#include "daq/DigitalInputFile.h"
#include "daq/PacedBackend.h"
#include "daq/VibrationSignal.h"

namespace kelvora::daq {

class SimulatedBackend : public PacedBackend {
 public:
  // 100 mV/g: the accelerometer the default "mV Sensitivity" describes, so the
  // program's calibration turns the volts back into the level set.
  static constexpr double kVoltsPerG = 0.1;
  static constexpr double kRoomCelsius = 23.0;
  // Time constant (run time) with which a thermocouple follows the air.
  static constexpr double kThermocoupleLagSeconds = 5.0;
  static constexpr double kThermocoupleNoiseCelsius = 0.05;   // standard deviation

  explicit SimulatedBackend(SimulatedWorld world);

  std::string Name() const override { return "simulated"; }
  DaqVersion Version() const override;
  // The last value written to an output channel ("SimDAQ1/ao0"), if any was.
  std::optional<double> LastOutput(const std::string& channel) const;

 protected:
  std::vector<std::string> Devices() const override;
  std::unique_ptr<InputSignal> MakeInputSignal(const ChannelInfo& channel) override;
  std::uint32_t DigitalWord(const ChannelInfo& port) override;
  void OutputWritten(const ChannelInfo& channel, double volts) override;
  double ColdJunctionCelsius(const ChannelInfo& channel) override;

  // A seed of its own for each physical channel: the inputs differ from one another
  // and repeat from run to run.
  std::uint64_t ChannelSeed(const ChannelInfo& channel) const;

 private:
  SimulatedWorld world_;
  VibrationSpectrum spectrum_;
  mutable std::mutex mutex_;   // guards the inputs file and the outputs
  std::optional<daq::DigitalInputFile> inputs_;
  std::map<std::string, double> outputs_;
};

}  // namespace kelvora::daq
