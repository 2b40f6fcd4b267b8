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
  const double damping = 1.4 * omega;
  // Kept in double: S sums a whole block of velocities.
  double previous = 0.0;
  double sum = 0.0;
  for (size_t j = 0; j < n; ++j) {
    const double v = previous + acceleration[j] - omegaSquared * sum - damping * previous;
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
  double sum = 0.0;
  double weighted = 0.0;
  for (size_t i = 0; i < count; ++i) {
    sum += values[i];
    weighted += static_cast<double>(i) * values[i];
  }
  const double sumIndex = n * (n - 1.0) / 2.0;
  const double sumIndexSquared = n * (n - 1.0) * (2.0 * n - 1.0) / 6.0;
  const double slope = (n * weighted - sumIndex * sum) / (n * sumIndexSquared - sumIndex * sumIndex);
  const double intercept = (sum - sumIndex * slope) / n;
  for (size_t i = 0; i < count; ++i) {
    values[i] = static_cast<float>(values[i] - (intercept + slope * static_cast<double>(i)));
  }
}

double RootMeanSquare(std::span<const float> values) {
  if (values.empty()) return 0.0;
  double sum = 0.0;
  for (float v : values) sum += static_cast<double>(v) * v;
  return std::sqrt(sum / static_cast<double>(values.size()));
}

}  // namespace kelvora::analysis
