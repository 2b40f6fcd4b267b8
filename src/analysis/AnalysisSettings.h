#pragma once
// The vibration-analysis settings a chamber document hands to its AnalysisState, and
// the limits every loaded or accepted document applies to them. Kept apart from the
// document so the analysis can be used (and checked) on its own.
#include <array>

namespace kelvora::analysis {

inline constexpr float kFloor = 1e-20f;          // smallest stored value: empty spectra, histograms, RMS
inline constexpr int kMaxChannels = 16;
inline constexpr int kMinBlockLength = 2;
inline constexpr int kMaxBlockLength = 65536;
inline constexpr int kMaxLines = 32768;
inline constexpr int kMinBins = 2;
inline constexpr int kMaxBins = 321;

enum class FatigueSource { Acceleration = 0, Velocity = 1 };   // "Accel", "Velocity"

struct AnalysisSettings {
  double sampleRate = 49152.0;      // fs, Hz
  int blockLength = 4096;           // N, samples per block and transform length
  int lines = 2048;                 // F, spectral lines kept (at most N/2)
  int psdAveraging = 0;             // A, weight of the old average in percent
  double bandLow = 10.0;            // fmin, Hz
  double bandHigh = 17500.0;        // fmax, Hz
  double fatigueExponent = 8.0;     // material beta
  FatigueSource fatigueSource = FatigueSource::Acceleration;
  int histogramBins = 321;          // S
  int channelCount = kMaxChannels;  // V
  std::array<bool, kMaxChannels> channelEnabled{true, true, true, true};
  double rmsSmoothing = 0.0;        // alpha, weight of the previous RMS; used only when 0 < alpha < 1
  // Leading channels whose readings come from the vibration application (the link
  // edition supplies channels 1..8); the spectrum step leaves them alone.
  int linkedChannels = 0;
  // Unit factors of the current factor set: samples are in the shown acceleration unit.
  double accelerationScale = 1.0;
  double velocityScale = 1.0;
  double densityScale = 1.0;
};

// Sample rates the measurement device supports; without a device 100 to 51200.
struct SampleRateRange {
  double low = 100.0;
  double high = 51200.0;
};

// The limits applied whenever a document is loaded or its settings are accepted:
// fs into the device range, N 2..65536, F 2..32768 and at most N/2, fmin 0..fs/2-1,
// then fmax fmin+1..fs/2, beta 1e-20..20, S 2..321, V 2..16, A 0..99. A value that
// is not a number takes the lower end of its range.
AnalysisSettings LimitAnalysisSettings(AnalysisSettings settings, SampleRateRange range = {});

// Edition 3 takes the readings of channels 1..8 from the vibration application.
constexpr int LinkedChannelCount(int vendor) { return vendor == 3 ? 8 : 0; }

// Values read from a data file that are not numbers: readings (RMS values, fatigue
// rate) become 0, the accumulated fatigue 1e-20.
float LoadedReading(float value);
float LoadedAccumulatedFatigue(float value);

}  // namespace kelvora::analysis
