#pragma once
// Blocks and a plain DFT for checking the analysis against first principles.
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <span>
#include <vector>

#include "analysis/AnalysisState.h"

namespace kelvora::analysis::testing {

// Settings small enough for quick tests: N = 256, all lines, every channel enabled.
inline AnalysisSettings SmallSettings(int blockLength = 256) {
  AnalysisSettings s;
  s.sampleRate = 2560.0;
  s.blockLength = blockLength;
  s.lines = blockLength / 2;
  s.bandLow = 0.0;
  s.bandHigh = 1280.0;
  s.channelCount = kMaxChannels;
  s.channelEnabled.fill(true);
  return s;
}

inline void FillSine(std::span<float> block, double amplitude, double cyclesPerBlock) {
  for (size_t i = 0; i < block.size(); ++i) {
    block[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * cyclesPerBlock *
                                                       static_cast<double>(i) / static_cast<double>(block.size())));
  }
}

inline void FillNoise(std::span<float> block, unsigned seed, double amplitude = 1.0) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> uniform(-amplitude, amplitude);
  for (float& x : block) x = static_cast<float>(uniform(random));
}

// X[k] = sum x[n] e^(-2 pi i k n / N) in double, k = 0..N/2.
inline std::vector<std::complex<double>> ReferenceDft(std::span<const double> x) {
  const size_t n = x.size();
  std::vector<std::complex<double>> lines(n / 2 + 1);
  for (size_t k = 0; k < lines.size(); ++k) {
    std::complex<double> sum = 0.0;
    for (size_t j = 0; j < n; ++j) {
      const double phase = -2.0 * std::numbers::pi * static_cast<double>((k * j) % n) / static_cast<double>(n);
      sum += x[j] * std::complex<double>(std::cos(phase), std::sin(phase));
    }
    lines[k] = sum;
  }
  return lines;
}

}  // namespace kelvora::analysis::testing
