#pragma once
// Turns one raw vibration block (volts) into acceleration in the shown unit, channel by
// channel, in place: the channel's gain, offset and accelerometer sensitivity applied,
// and the slowly tracked DC level of the input removed.
#include <span>

namespace kelvora::daq {

struct ChannelScaling {
  double gain = 1.0;          // calibration gain of the input
  double offsetMv = 0.0;      // calibration offset, mV
  double sensitivityMv = 100.0;  // accelerometer mV per base acceleration unit
};

// s = 1000 / gain / unitFactor / sensitivity; y = (x - dcOffset - offset / 1000) * s.
// Afterwards dcOffset follows the block: 0.8 of the old level and 0.2 of the block's raw
// mean. An empty block changes nothing. A gain or sensitivity of 0 (a damaged settings
// file) leaves the samples at 0 instead of infinities.
void ScaleBlock(std::span<float> block, const ChannelScaling& scaling, double unitFactor, double& dcOffset);

}  // namespace kelvora::daq
