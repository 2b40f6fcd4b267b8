/*
 * Implements the simulated device's inputs and outputs on top of the paced back end. The
 * constructor settles the vibration spectrum and level from the world settings. MakeInputSignal
 * then gives each input channel its own signal object: a lagged, noisy thermocouple or a vibration
 * signal, seeded per physical channel so that runs repeat. Digital reads and output writes share
 * one mutex, because the inputs file and the outputs map are shared between callers. Outputs are
 * stored under the lowercased channel name, so LastOutput finds a value however the name is cased.
 */
#include "daq/SimulatedBackend.h"

#include <cmath>
#include <random>

#include "platform/Log.h"
#include "platform/Text.h"

namespace kelvora::daq {
namespace {

constexpr int kDevices = 4;

// Starts at the air temperature on its first sample, then moves toward the air by the exact
// first-order step for each time gap. With the 5 s lag and a 1 s gap, the value covers 1 - e^-0.2,
// about 18%, of the distance to the air.
class ThermocoupleSignal final : public InputSignal {
 public:
  ThermocoupleSignal(std::function<double()> air, std::uint64_t seed) : air_(std::move(air)), engine_(seed) {}

  void Fill(std::uint64_t first, double rate, std::span<double> out) override {
    // The air is read once per block, so every sample of one Fill follows the same target. A
    // missing or non-finite reading falls back to room temperature.
    double air = air_ ? air_() : SimulatedBackend::kRoomCelsius;
    if (!std::isfinite(air)) air = SimulatedBackend::kRoomCelsius;
    for (std::size_t i = 0; i < out.size(); ++i) {
      const double t = static_cast<double>(first + i) / rate;
      if (!started_) {
        value_ = air;   // the product has been sitting in the chamber
        started_ = true;
      } else if (t > lastTime_) {
        value_ += (air - value_) * (1.0 - std::exp(-(t - lastTime_) / SimulatedBackend::kThermocoupleLagSeconds));
      }
      lastTime_ = t;   // a restarted task starts its time again
      out[i] = value_ + noise_(engine_);
    }
  }

 private:
  std::function<double()> air_;
  std::mt19937_64 engine_;
  std::normal_distribution<double> noise_{0.0, SimulatedBackend::kThermocoupleNoiseCelsius};
  bool started_ = false;
  double value_ = 0.0;
  double lastTime_ = 0.0;
};

}  // namespace

SimulatedBackend::SimulatedBackend(SimulatedWorld world) : PacedBackend(world.clock, world.lockStep), world_(std::move(world)) {
  if (auto spectrum = ParseVibrationSpectrum(world_.vibrationSpectrum)) {
    spectrum_ = std::move(*spectrum);
  } else {
    platform::LogWarning("Simulated Vibration Spectrum \"" + world_.vibrationSpectrum +
                         "\" is not \"sine F\", \"random\" or \"random F1:P1 F2:P2 ...\"; the default \"" +
                         kDefaultVibrationSpectrum + "\" is used");
    spectrum_ = *ParseVibrationSpectrum(kDefaultVibrationSpectrum);
  }
  // The negated comparison also turns a NaN level into zero, not just a negative one.
  if (!(world_.vibrationLevel >= 0.0)) world_.vibrationLevel = 0.0;
  if (!world_.digitalInputsFile.empty()) inputs_.emplace(world_.digitalInputsFile);
}

DaqVersion SimulatedBackend::Version() const { return {1, 0, 0}; }

std::vector<std::string> SimulatedBackend::Devices() const {
  std::vector<std::string> names;
  for (int d = 1; d <= kDevices; ++d) names.push_back("SimDAQ" + std::to_string(d));
  return names;
}

// Example: world seed 1, device 2, channel 3 gives 1000003 + 128 + 3 = 1000134. Channel numbers
// below 64 keep the seeds of one device apart.
std::uint64_t SimulatedBackend::ChannelSeed(const ChannelInfo& channel) const {
  return static_cast<std::uint64_t>(world_.seed) * 1000003u + static_cast<std::uint64_t>(channel.device) * 64u +
         static_cast<std::uint64_t>(channel.number);
}

std::unique_ptr<InputSignal> SimulatedBackend::MakeInputSignal(const ChannelInfo& channel) {
  if (channel.kind == ChannelKind::Thermocouple) {
    return std::make_unique<ThermocoupleSignal>(world_.airTemperature, ChannelSeed(channel));
  }
  return std::make_unique<VibrationSignal>(world_.vibrationLevel, spectrum_, kVoltsPerG, ChannelSeed(channel));
}

std::uint32_t SimulatedBackend::DigitalWord(const ChannelInfo&) {
  std::lock_guard lock(mutex_);
  // A missing file, or one without a number, reads as no input set.
  const int word = inputs_ ? inputs_->InputWord() : daq::kNoInputReading;
  // A negative word maps to 0 rather than wrapping to a large unsigned value.
  return word < 0 ? 0u : static_cast<std::uint32_t>(word);
}

void SimulatedBackend::OutputWritten(const ChannelInfo& channel, double volts) {
  std::lock_guard lock(mutex_);
  // A later write to the same name, in any letter case, replaces the earlier value.
  outputs_[platform::ToLowerAscii(channel.name)] = volts;
}

std::optional<double> SimulatedBackend::LastOutput(const std::string& channel) const {
  std::lock_guard lock(mutex_);
  const auto found = outputs_.find(platform::ToLowerAscii(channel));
  if (found == outputs_.end()) return std::nullopt;
  return found->second;
}

// Every cold junction reads room temperature, the same value a thermocouple starts from when no
// air temperature is supplied.
double SimulatedBackend::ColdJunctionCelsius(const ChannelInfo&) { return kRoomCelsius; }

}  // namespace kelvora::daq
