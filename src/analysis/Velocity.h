#pragma once
// The velocity waveform of an acceleration block: a damped integrator (a second-order
// high-pass with damping 0.7, so drift and offsets do not grow into the velocity),
// scaled to the velocity unit, with the least-squares straight line removed.
#include <cstddef>
#include <span>
#include <vector>

namespace kelvora::analysis {

// The velocity unit's base is inch per second; acceleration arrives in G.
inline constexpr double kInchPerSecondSquaredPerG = 386.22;

// Corner of the integrator: 10 pi / fs above 100 Hz (at least 0.001), else pi / 10.
double IntegratorOmega(double sampleRate);

// v[j] = v[j-1] + a[j] - omega^2 S - 1.4 omega v[j-1], then S += v[j-1], from v[-1] = 0,
// S = 0; every v[j] is then multiplied by scale. Sizes of a and v must match. One
// sample after the other: the plain form, for short blocks and one-off use.
void DampedIntegrate(std::span<const float> acceleration, std::span<float> velocity, double omega,
                     double scale);

// The same integrator for blocks of one length, run in pieces. Sample after sample,
// each step waits on the one before; here the block is cut into kPieces pieces that are
// integrated side by side from rest, so their steps overlap, and then joined: the state
// each piece really starts from is carried in through the integrator's answer to a start
// state with no input, which depends only on omega and the piece length and is tabled
// once. The result matches DampedIntegrate to double rounding.
class DampedIntegrator {
 public:
  static constexpr std::size_t kPieces = 8;

  // Tables for blocks of n samples at this omega (allocates; nothing to table for short
  // blocks, which are integrated plainly).
  void Prepare(std::size_t n, double omega);
  std::size_t BlockLength() const { return n_; }
  // As DampedIntegrate for a block of the prepared length; `scratch` holds at least that
  // many doubles. Other lengths are integrated plainly.
  void Run(std::span<const float> acceleration, std::span<float> velocity, double scale,
           std::span<double> scratch) const;

 private:
  std::size_t n_ = 0;
  std::size_t piece_ = 0;   // samples per piece; the last piece also takes the remainder
  double omega_ = 0.0;
  // v at step i of a piece with no input that starts from v[-1] = 1, S = 0 (fromPrevious_)
  // or from v[-1] = 0, S = 1 (fromSum_); and S after a whole piece from each.
  std::vector<double> fromPrevious_;
  std::vector<double> fromSum_;
  double endSumFromPrevious_ = 0.0;
  double endSumFromSum_ = 0.0;
};

// Subtracts the least-squares line over the sample index.
void RemoveStraightLine(std::span<float> values);

// sqrt(mean of squares); 0 for an empty block.
double RootMeanSquare(std::span<const float> values);

}  // namespace kelvora::analysis
