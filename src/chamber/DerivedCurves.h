#pragma once
// The curves the graphs show that the document does not hold as arrays: each vibration
// channel's velocity and displacement waveforms and sigma profile from its last block,
// the time and frequency axes of the blocks and spectra, and the accumulated fatigue of
// each channel over the records. Computed on request from the document, never stored.
#include <array>
#include <vector>

#include "chamber/ChamberConstants.h"

namespace kelvora::chamber {

class CChamberDoc;

struct BlockCurves {
  std::vector<float> timeMs;      // N: the sample times of a block
  std::vector<float> frequency;   // F: the lines of the spectrum
  std::vector<float> sigmaAxis;   // S: sixteenths of the RMS level
  std::array<std::vector<float>, kVibChannels> velocity;      // velocity unit
  std::array<std::vector<float>, kVibChannels> displacement;  // displacement unit
  std::array<std::vector<float>, kVibChannels> sigma;         // half-cycles per second
};

// Velocity, displacement and sigma profile of every vibration channel in use (the others
// stay empty). False, with `out` emptied, when memory for the analysis runs out.
bool ComputeBlockCurves(const CChamberDoc& doc, BlockCurves& out);

// Only the axes (cheap): for graphs of the acceleration block and the spectrum.
void ComputeBlockAxes(const CChamberDoc& doc, BlockCurves& out);

// The fatigue accumulated up to each record, as the recorder sums it: record k adds
// its fatigue rate times the seconds since record k - 1.
std::vector<float> AccumulatedFatigueCurve(const CChamberDoc& doc, int channel);

}  // namespace kelvora::chamber
