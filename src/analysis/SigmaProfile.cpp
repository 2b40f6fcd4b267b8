#include "analysis/SigmaProfile.h"

#include <algorithm>
#include <cmath>

namespace kelvora::analysis {
namespace {

int PeakBin(double peak, double rms, double centre, int bins) {
  double bin = std::floor(centre + 16.0 * (peak / rms) + 0.5);
  // Before the first block has an RMS level, 0/0 has no bin: a zero peak is the centre.
  if (std::isnan(bin)) bin = std::floor(centre + 0.5);
  if (bin < 0.0) return 0;
  if (bin > bins - 1) return bins - 1;
  return static_cast<int>(bin);
}

}  // namespace

void CountHalfCyclePeaks(std::span<const float> block, double rms, double sampleRate,
                         std::span<float> histogram) {
  std::fill(histogram.begin(), histogram.end(), 0.0f);
  const int bins = static_cast<int>(histogram.size());
  if (bins == 0 || block.empty()) return;
  const double centre = bins / 2.0;

  float peak = block[0];
  bool positive = block[0] > 0.0f;
  size_t changes = 0;
  size_t firstChange = 0;
  size_t lastChange = 0;
  for (size_t j = 1; j < block.size(); ++j) {
    const float x = block[j];
    const bool isPositive = x > 0.0f;
    if (isPositive != positive) [[unlikely]] {
      histogram[static_cast<size_t>(PeakBin(peak, rms, centre, bins))] += 1.0f;
      if (changes == 0) firstChange = j;
      lastChange = j;
      ++changes;
      positive = isPositive;
      peak = x;
    } else {
      peak = std::fabs(x) > std::fabs(peak) ? x : peak;
    }
  }
  const double samples =
      changes >= 2 ? static_cast<double>(lastChange - firstChange) : static_cast<double>(block.size());
  const float perSecond = static_cast<float>(sampleRate / samples);
  for (float& count : histogram) count *= perSecond;
}

double FatigueRate(std::span<const float> histogram, double rms, double scale, double beta) {
  const double centre = static_cast<double>(histogram.size()) / 2.0;
  double rate = 0.0;
  for (int k = 1; k < centre; ++k) {
    const auto below = static_cast<size_t>(centre - k);
    const auto above = static_cast<size_t>(centre + k);
    const double level = rms * scale * k / 16.0;
    rate += std::pow(level, beta) * (static_cast<double>(histogram[below]) + histogram[above]);
  }
  return rate;
}

}  // namespace kelvora::analysis
