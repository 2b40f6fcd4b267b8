#pragma once
// The samples of one input channel of a back end that makes them itself: volts for an
// analog voltage input, degrees Celsius for a thermocouple.
#include <cstdint>
#include <span>

namespace kelvora::daq {

class InputSignal {
 public:
  virtual ~InputSignal() = default;
  // Samples `first` .. first + out.size() - 1 of a task sampled at `rate` per second
  // (sample 0 at the task's start). Calls come in the order of time; a call that does
  // not continue the previous one means samples were skipped or the task started again.
  virtual void Fill(std::uint64_t first, double rate, std::span<double> out) = 0;
};

}  // namespace kelvora::daq
