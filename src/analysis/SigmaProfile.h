#pragma once
// The sigma profile of a block: how often half-cycles peak at each multiple (in
// sixteenths) of the RMS level, per second; and the fatigue rate Miner's rule predicts
// from it for a material exponent.
#include <span>

namespace kelvora::analysis {

// Splits the block into half-cycles at sign changes (a sample counts as positive above
// 0) and counts each completed half-cycle's peak / rms in bin floor(S/2 + 16 peak/rms +
// 0.5), limited to 0..S-1; the half-cycle after the last change is not counted. The
// counts are then divided by the time between the first and the last change (the whole
// block when there are fewer than two), giving half-cycles per second. `histogram` is
// overwritten.
void CountHalfCyclePeaks(std::span<const float> block, double rms, double sampleRate,
                         std::span<float> histogram);

// Sum over k = 1, 2, ... while k < S/2 of (rms scale k/16)^beta (bin[trunc(S/2 - k)] +
// bin[trunc(S/2 + k)]): fatigue accumulated per second.
double FatigueRate(std::span<const float> histogram, double rms, double scale, double beta);

}  // namespace kelvora::analysis
