#pragma once
// The digital-input word read from a small text file (a decimal or 0x-hexadecimal
// number), so a headless run or a test bench can drive the remote inputs before the
// measurement device reads them. The file is outside input: only a regular file of a
// few bytes is read; anything else is no reading.
#include <cstdint>
#include <string>

#include "daq/DigitalInputs.h"

namespace kelvora::daq {

class DigitalInputFile final : public DigitalInputSource {
 public:
  explicit DigitalInputFile(std::string path) : path_(std::move(path)) {}
  // Read again whenever the file changed; kNoInputReading while it is missing or holds
  // no number from 0 to 0xFFFF.
  int InputWord() override;

 private:
  std::string path_;
  std::int64_t seenModified_ = -1;
  std::int64_t seenSize_ = -1;
  int word_ = kNoInputReading;
};

// The number in `text`, or kNoInputReading.
int ParseInputWord(std::string_view text);

}  // namespace kelvora::daq
