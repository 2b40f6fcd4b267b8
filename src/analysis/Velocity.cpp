#include "analysis/Velocity.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace kelvora::analysis {

double IntegratorOmega(double sampleRate) {
  if (sampleRate > 100.0) return std::max(10.0 * std::numbers::pi / sampleRate, 0.001);
  return std::numbers::pi / 10.0;
}

namespace {

// The integrator's state before a step: v[j-1] and S, the sum of the velocities before it.
// Kept in double: S sums a whole block of velocities. The drive a - omega^2 S is formed
// apart from v, so each sample waits on one multiply and one add only.
struct Integrator {
  double keep;           // 1 - 1.4 omega
  double omegaSquared;
  double previous = 0.0;
  double sum = 0.0;

  explicit Integrator(double omega) : keep(1.0 - 1.4 * omega), omegaSquared(omega * omega) {}
  double Step(double a) {
    const double drive = a - omegaSquared * sum;
    const double v = previous * keep + drive;
    sum += previous;
    previous = v;
    return v;
  }
};

}  // namespace

void DampedIntegrate(std::span<const float> acceleration, std::span<float> velocity, double omega,
                     double scale) {
  const size_t n = std::min(acceleration.size(), velocity.size());
  Integrator integrator(omega);
  for (size_t j = 0; j < n; ++j) velocity[j] = static_cast<float>(integrator.Step(acceleration[j]) * scale);
}

void DampedIntegrator::Prepare(std::size_t n, double omega) {
  n_ = n;
  omega_ = omega;
  // Pieces shorter than this gain nothing over the plain form.
  constexpr std::size_t kShortestPiece = 64;
  piece_ = n / kPieces >= kShortestPiece ? n / kPieces : 0;
  if (piece_ == 0) {
    fromPrevious_ = {};
    fromSum_ = {};
    return;
  }
  const std::size_t longest = n - piece_ * (kPieces - 1);
  fromPrevious_.resize(longest);
  fromSum_.resize(longest);
  Integrator previous(omega);
  previous.previous = 1.0;
  Integrator sum(omega);
  sum.sum = 1.0;
  for (std::size_t i = 0; i < longest; ++i) {
    fromPrevious_[i] = previous.Step(0.0);
    fromSum_[i] = sum.Step(0.0);
    if (i + 1 == piece_) {
      endSumFromPrevious_ = previous.sum;
      endSumFromSum_ = sum.sum;
    }
  }
}

void DampedIntegrator::Run(std::span<const float> acceleration, std::span<float> velocity, double scale,
                           std::span<double> scratch) const {
  const size_t n = std::min(acceleration.size(), velocity.size());
  if (piece_ == 0 || n != n_ || scratch.size() < n) {
    DampedIntegrate(acceleration.first(n), velocity.first(n), omega_, scale);
    return;
  }
  constexpr size_t K = kPieces;
  const size_t length = piece_;
  const float* a = acceleration.data();
  double* rest = scratch.data();   // each piece integrated from rest

  // The pieces side by side: K independent recurrences in one loop.
  double previous[K] = {};
  double sum[K] = {};
  const double keep = 1.0 - 1.4 * omega_;
  const double omegaSquared = omega_ * omega_;
  for (size_t i = 0; i < length; ++i) {
    for (size_t k = 0; k < K; ++k) {
      const double drive = a[k * length + i] - omegaSquared * sum[k];
      const double v = previous[k] * keep + drive;
      sum[k] += previous[k];
      previous[k] = v;
      rest[k * length + i] = v;
    }
  }
  double endSum[K];
  std::copy(sum, sum + K, endSum);
  Integrator last(omega_);   // the last piece's remainder, after the others are done
  last.previous = previous[K - 1];
  last.sum = sum[K - 1];
  for (size_t i = K * length; i < n; ++i) rest[i] = last.Step(a[i]);

  // Joined: each piece adds its true start state's answer. The first starts from rest.
  double startPrevious = 0.0;
  double startSum = 0.0;
  for (size_t k = 0; k < K; ++k) {
    const size_t begin = k * length;
    const size_t end = k + 1 == K ? n : begin + length;
    const double* z = rest + begin;
    float* out = velocity.data() + begin;
    for (size_t i = 0; i < end - begin; ++i) {
      out[i] = static_cast<float>((z[i] + fromPrevious_[i] * startPrevious + fromSum_[i] * startSum) * scale);
    }
    const double endPrevious = z[length - 1] + fromPrevious_[length - 1] * startPrevious + fromSum_[length - 1] * startSum;
    const double nextSum = endSum[k] + endSumFromPrevious_ * startPrevious + endSumFromSum_ * startSum;
    startPrevious = endPrevious;
    startSum = nextSum;
  }
}

namespace {

// Indices of type Index: a 32-bit one turns into a float or a double by one vector
// instruction, a size_t by several, one at a time.
template <typename Index>
void RemoveLine(float* values, Index count) {
  const double n = static_cast<double>(count);
  // Four partial sums in each: the additions overlap instead of waiting on each other.
  double sum[4] = {0, 0, 0, 0};
  double weighted[4] = {0, 0, 0, 0};
  Index i = 0;
  for (; i + 4 <= count; i += 4) {
    for (Index k = 0; k < 4; ++k) {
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
  for (Index j = 0; j < count; ++j) values[j] -= interceptF + slopeF * static_cast<float>(j);
}

}  // namespace

void RemoveStraightLine(std::span<float> values) {
  const size_t count = values.size();
  if (count < 2) {
    // One point is its own line.
    for (float& v : values) v = 0.0f;
    return;
  }
  if (count <= static_cast<size_t>(std::numeric_limits<std::int32_t>::max())) {
    RemoveLine(values.data(), static_cast<std::int32_t>(count));
  } else {
    RemoveLine(values.data(), count);
  }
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
