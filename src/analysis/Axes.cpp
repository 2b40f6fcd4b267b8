/*
 * Fills the analysis tables from their sizes and, for the frequency axis, the sample rate;
 * BandLines then scans the finished frequency axis to pick the lines of the RMS band.
 */
#include "analysis/Axes.h"

#include <cmath>
#include <numbers>

namespace kelvora::analysis {

void BuildBlackmanWindow(std::span<float> window) {
  const size_t n = window.size();
  if (n == 0) return;
  // For a single value the phase stays 0, giving 0.42 - 0.5 + 0.08 = 0, so the sum of squares is 0
  // and the scale is 1.
  const double denominator = n > 1 ? static_cast<double>(n - 1) : 1.0;
  double sumOfSquares = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double phase = 2.0 * std::numbers::pi * static_cast<double>(i) / denominator;
    const double w = 0.42 - 0.5 * std::cos(phase) + 0.08 * std::cos(2.0 * phase);
    window[i] = static_cast<float>(w);
    sumOfSquares += w * w;
  }
  const double scale = sumOfSquares > 0.0 ? std::sqrt(static_cast<double>(n) / sumOfSquares) : 1.0;
  for (float& w : window) w = static_cast<float>(w * scale);
}

void BuildFrequencyAxis(std::span<float> frequency, double sampleRate) {
  const size_t lines = frequency.size();
  if (lines == 0) return;
  const double spacing = sampleRate / (2.0 * static_cast<double>(lines));
  for (size_t i = 0; i < lines; ++i) frequency[i] = static_cast<float>(static_cast<double>(i) * spacing);
  if (lines > 1) frequency[0] = frequency[1] / 2.0f;
}

LineRange BandLines(std::span<const float> frequency, double bandLow, double bandHigh) {
  const int lines = static_cast<int>(frequency.size());
  LineRange range;
  while (range.first < lines && !(frequency[range.first] >= bandLow)) ++range.first;
  range.end = range.first;
  while (range.end < lines && frequency[range.end] <= bandHigh) ++range.end;
  return range;
}

void BuildSigmaAxis(std::span<float> sigma) {
  const double offset = (static_cast<double>(sigma.size()) - 1.0) / 32.0;
  // For 321 bins the centre bin 160 sits at 0; for 2 bins the values are -1/32 and +1/32.
  for (size_t i = 0; i < sigma.size(); ++i) sigma[i] = static_cast<float>(static_cast<double>(i) / 16.0 - offset);
}

}  // namespace kelvora::analysis
