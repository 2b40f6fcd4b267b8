#pragma once
// How many records a stored time history holds: positions after the last record repeat
// its time, so the last distinct time is the last record, and it counts too.
#include <span>

namespace kelvora::chamber {

inline int RecordCountFromTimes(std::span<const float> times) {
  int i = static_cast<int>(times.size()) - 1;
  while (i > 0 && times[static_cast<std::size_t>(i)] == times[static_cast<std::size_t>(i) - 1]) --i;
  return times.empty() ? 0 : i + 1;
}

}  // namespace kelvora::chamber
