#pragma once
// The digital-input word of the measurement device, as remote control reads it. Bits:
// 0 emergency stop, 1 start/stop, 2..5 the remote test number (bit 2 = 1 .. bit 5 = 8),
// 6 the "WAIT A6" input of the run engine.
namespace kelvora::daq {

inline constexpr int kNoInputReading = -1;

class DigitalInputSource {
 public:
  virtual ~DigitalInputSource() = default;
  // The latest reading, or kNoInputReading.
  virtual int InputWord() = 0;
};

}  // namespace kelvora::daq
