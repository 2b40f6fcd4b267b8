#pragma once
// The shared tables of the analysis: the window, the frequency axis of the spectrum,
// the band of lines that make up the RMS level, and the sigma axis of the histogram.
#include <span>

namespace kelvora::analysis {

// Blackman window scaled so that the sum of its squares equals its length: a windowed
// block then keeps the mean square of the signal (scale 1 when the sum is 0).
void BuildBlackmanWindow(std::span<float> window);

// f[i] = i fs / (2F); f[0] becomes f[1]/2, half a line spacing, so a log axis can show it.
void BuildFrequencyAxis(std::span<float> frequency, double sampleRate);

// Lines [first, end): from the first line at or above fmin through the last consecutive
// line at or below fmax; empty when fmin lies above every line.
struct LineRange {
  int first = 0;
  int end = 0;
};
LineRange BandLines(std::span<const float> frequency, double bandLow, double bandHigh);

// x[i] = i/16 - (S-1)/32: sixteenths of the RMS level, -10..+10 for 321 bins.
void BuildSigmaAxis(std::span<float> sigma);

}  // namespace kelvora::analysis
