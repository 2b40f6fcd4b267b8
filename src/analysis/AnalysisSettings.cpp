/*
 * Clamps every field of the analysis settings into its allowed range, and maps NaN values read
 * from a file to fixed defaults. The limits depend on each other, so the order matters: sample
 * rate first, block length next, lines from the block length, then the band from the rate.
 */
#include "analysis/AnalysisSettings.h"

#include <algorithm>
#include <cmath>

namespace kelvora::analysis {
namespace {

// std::clamp would return NaN unchanged, so NaN is sent to the low bound instead.
double Limit(double value, double low, double high) {
  if (std::isnan(value)) return low;
  return std::clamp(value, low, high);
}

int Limit(int value, int low, int high) { return std::clamp(value, low, high); }

}  // namespace

AnalysisSettings LimitAnalysisSettings(AnalysisSettings s, SampleRateRange range) {
  const double rateLow = std::isnan(range.low) ? 100.0 : range.low;
  // A NaN or inverted upper bound collapses the range to rateLow.
  const double rateHigh = std::isnan(range.high) || range.high < rateLow ? rateLow : range.high;
  s.sampleRate = Limit(s.sampleRate, rateLow, rateHigh);
  s.blockLength = Limit(s.blockLength, kMinBlockLength, kMaxBlockLength);
  // The transform yields N/2 lines, so the shortest blocks keep fewer than 2.
  const int mostLines = std::min(kMaxLines, std::max(1, s.blockLength / 2));
  // With a block length of 2, mostLines is 1, so lines is forced to exactly 1.
  s.lines = Limit(s.lines, std::min(2, mostLines), mostLines);
  const double nyquist = s.sampleRate / 2.0;
  // At a rate of 1000 the Nyquist frequency is 500, so bandLow is held to 0..499 and bandHigh to
  // bandLow+1..500.
  s.bandLow = Limit(s.bandLow, 0.0, std::max(0.0, nyquist - 1.0));
  s.bandHigh = Limit(s.bandHigh, s.bandLow + 1.0, std::max(s.bandLow + 1.0, nyquist));
  s.fatigueExponent = Limit(s.fatigueExponent, 1e-20, 20.0);
  // Any source other than Velocity becomes Acceleration.
  if (s.fatigueSource != FatigueSource::Velocity) s.fatigueSource = FatigueSource::Acceleration;
  s.histogramBins = Limit(s.histogramBins, kMinBins, kMaxBins);
  s.channelCount = Limit(s.channelCount, 2, kMaxChannels);
  s.psdAveraging = Limit(s.psdAveraging, 0, 99);
  s.linkedChannels = Limit(s.linkedChannels, 0, kMaxChannels);
  if (std::isnan(s.rmsSmoothing)) s.rmsSmoothing = 0.0;
  return s;
}

float LoadedReading(float value) { return std::isnan(value) ? 0.0f : value; }

// A NaN accumulated fatigue loads as kFloor, while a NaN reading above loads as 0.
float LoadedAccumulatedFatigue(float value) { return std::isnan(value) ? kFloor : value; }

}  // namespace kelvora::analysis
