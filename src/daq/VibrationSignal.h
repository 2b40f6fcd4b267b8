#pragma once
// The acceleration a simulated accelerometer measures: a sine, or random vibration whose
// power spectral density has the shape of a test profile, at a set overall level (g RMS).
// Text form of a spectrum:
//   "sine F"                       a sine of F Hz
//   "random"                       the default random shape (below)
//   "random F1:P1 F2:P2 ..."       random vibration shaped by breakpoints of frequency
//                                  (Hz, rising) and density (g²/Hz), joined by straight
//                                  lines on logarithmic axes as test profiles are drawn;
//                                  only the shape counts, the level sets the RMS
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daq/InputSignal.h"

namespace kelvora::daq {

inline constexpr const char* kDefaultVibrationSpectrum = "random 20:0.01 80:0.04 350:0.04 2000:0.007";

struct VibrationSpectrum {
  enum class Kind { Sine, Random };
  Kind kind = Kind::Random;
  double frequency = 0.0;                                // sine (Hz)
  std::vector<std::pair<double, double>> breakpoints;    // random: Hz, g²/Hz
};

// The spectrum a text names, or nothing when the text is not one of the forms above.
std::optional<VibrationSpectrum> ParseVibrationSpectrum(std::string_view text);

// Volts of an accelerometer of `voltsPerG` sensitivity shaken at `levelG` RMS. Frequencies
// at or above half the sample rate are taken out, as the device's anti-alias filter does,
// so a rate too low for the spectrum shows less than the level.
class VibrationSignal final : public InputSignal {
 public:
  VibrationSignal(double levelG, VibrationSpectrum spectrum, double voltsPerG, std::uint64_t seed);
  ~VibrationSignal() override;
  void Fill(std::uint64_t first, double rate, std::span<double> out) override;

 private:
  class Random;
  double amplitude_;   // volts RMS
  VibrationSpectrum spectrum_;
  double phase_;       // of the sine, in turns
  std::uint64_t seed_;
  std::uint64_t next_ = 0;   // the sample that continues the last call
  std::unique_ptr<Random> random_;
};

}  // namespace kelvora::daq
