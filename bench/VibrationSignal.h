#pragma once
// The acquisition block the vibration benchmarks share: 16 channels of 65536 samples
// at 51200 Hz (1.28 s of signal), and analysis settings for it.
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "analysis/AnalysisSettings.h"

namespace kelvora::bench {

inline constexpr int kChannels = 16;
inline constexpr int kBlock = 65536;
inline constexpr double kRate = 51200.0;
inline constexpr double kBlockSeconds = kBlock / kRate;

// Broadband noise with a few tones, different per channel.
inline std::vector<float> Signal(int channel) {
  std::mt19937 random(static_cast<unsigned>(channel) + 1);
  std::normal_distribution<double> noise(0.0, 0.5);
  std::vector<float> x(kBlock);
  for (int i = 0; i < kBlock; ++i) {
    const double t = i / kRate;
    x[static_cast<size_t>(i)] = static_cast<float>(noise(random) + 2.0 * std::sin(2 * std::numbers::pi * (80.0 + 40.0 * channel) * t) +
                                                   0.5 * std::sin(2 * std::numbers::pi * 3000.0 * t));
  }
  return x;
}

inline analysis::AnalysisSettings BlockSettings() {
  analysis::AnalysisSettings s;
  s.sampleRate = kRate;
  s.blockLength = kBlock;
  s.lines = kBlock / 2;
  s.channelCount = kChannels;
  s.channelEnabled.fill(true);
  s.psdAveraging = 50;
  return s;
}

}  // namespace kelvora::bench
