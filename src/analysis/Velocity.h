#pragma once
// The velocity waveform of an acceleration block: a damped integrator (a second-order
// high-pass with damping 0.7, so drift and offsets do not grow into the velocity),
// scaled to the velocity unit, with the least-squares straight line removed.
#include <span>

namespace kelvora::analysis {

// The velocity unit's base is inch per second; acceleration arrives in G.
inline constexpr double kInchPerSecondSquaredPerG = 386.22;

// Corner of the integrator: 10 pi / fs above 100 Hz (at least 0.001), else pi / 10.
double IntegratorOmega(double sampleRate);

// v[j] = v[j-1] + a[j] - omega^2 S - 1.4 omega v[j-1], then S += v[j-1], from v[-1] = 0,
// S = 0; every v[j] is then multiplied by scale. Sizes of a and v must match.
void DampedIntegrate(std::span<const float> acceleration, std::span<float> velocity, double omega,
                     double scale);

// Subtracts the least-squares line over the sample index.
void RemoveStraightLine(std::span<float> values);

// sqrt(mean of squares); 0 for an empty block.
double RootMeanSquare(std::span<const float> values);

}  // namespace kelvora::analysis
