#pragma once
// Acceleration samples as text: one number per line, or one column per channel
// separated by commas or tabs. Read by `kelvora-cli analyze`.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kelvora::analysis {

struct SampleText {
  std::vector<std::vector<float>> channels;   // one vector per column, all of equal length
  std::string error;                          // empty on success; names the line at fault
};

// Blank lines are skipped; CR LF and LF line ends are read alike; spaces around a value
// are ignored. Every line must hold the same number of values (1..16), each a finite
// decimal number.
SampleText ParseSampleText(std::span<const std::uint8_t> bytes);

}  // namespace kelvora::analysis
