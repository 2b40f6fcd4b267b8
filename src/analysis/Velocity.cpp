#include "analysis/Velocity.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvora::analysis {

double IntegratorOmega(double sampleRate) {
  if (sampleRate > 100.0) return std::max(10.0 * std::numbers::pi / sampleRate, 0.001);
  return std::numbers::pi / 10.0;
}

void DampedIntegrate(std::span<const float> acceleration, std::span<float> velocity, double omega,
                     double scale) {
  const size_t n = std::min(acceleration.size(), velocity.size());
  const double omegaSquared = omega * omega;
  const double keep = 1.0 - 1.4 * omega;
  // Kept in double: S sums a whole block of velocities. The drive a - omega^2 S is
  // formed apart from v, so each sample waits on one multiply and one add only.
  double previous = 0.0;
  double sum = 0.0;
  for (size_t j = 0; j < n; ++j) {
    const double drive = acceleration[j] - omegaSquared * sum;
    const double v = previous * keep + drive;
    sum += previous;
    previous = v;
    velocity[j] = static_cast<float>(v * scale);
  }
}

void RemoveStraightLine(std::span<float> values) {
  const size_t count = values.size();
  if (count < 2) {
    // One point is its own line.
    for (float& v : values) v = 0.0f;
    return;
  }
  const double n = static_cast<double>(count);
  // Four partial sums in each: the additions overlap instead of waiting on each other.
  double sum[4] = {0, 0, 0, 0};
  double weighted[4] = {0, 0, 0, 0};
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    for (size_t k = 0; k < 4; ++k) {
      sum[k] += values[i + k];
      weighted[k] += static_cast<double>(i + k) * values[i + k];
    }
  }
  for (; i < count; ++i) {
    sum[0] += values[i];
    weighted[0] += static_cast<double>(i) * values[i];
  }
  const double total = (sum[0] + sum[1]) + (sum[2] + sum[3]);
  const double totalWeighted = (weighted[0] + weighted[1]) + (weighted[2] + weighted[3]);
  const double sumIndex = n * (n - 1.0) / 2.0;
  const double sumIndexSquared = n * (n - 1.0) * (2.0 * n - 1.0) / 6.0;
  const double slope = (n * totalWeighted - sumIndex * total) / (n * sumIndexSquared - sumIndex * sumIndex);
  const double intercept = (total - sumIndex * slope) / n;
  const auto slopeF = static_cast<float>(slope);
  const auto interceptF = static_cast<float>(intercept);
  for (size_t j = 0; j < count; ++j) values[j] -= interceptF + slopeF * static_cast<float>(j);
}

double RootMeanSquare(std::span<const float> values) {
  if (values.empty()) return 0.0;
  double sum[4] = {0, 0, 0, 0};
  size_t i = 0;
  for (; i + 4 <= values.size(); i += 4) {
    for (size_t k = 0; k < 4; ++k) sum[k] += static_cast<double>(values[i + k]) * values[i + k];
  }
  for (; i < values.size(); ++i) sum[0] += static_cast<double>(values[i]) * values[i];
  return std::sqrt(((sum[0] + sum[1]) + (sum[2] + sum[3])) / static_cast<double>(values.size()));
}

}  // namespace kelvora::analysis
