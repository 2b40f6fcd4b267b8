/*
 * Parses a number from the text file at path_ into the digital-input word, re-reading only when
 * the file's modification time or size differs from the last look.
 */
#include "daq/DigitalInputFile.h"

#include <cerrno>
#include <cstdlib>

#include "platform/RemoteFile.h"

namespace kelvora::daq {
namespace {

constexpr long kLargestWord = 0xFFFF;

}  // namespace

int ParseInputWord(std::string_view text) {
  // At most 32 characters are copied into a string so strtol gets a terminated buffer; for
  // example, "0x1F" gives 31.
  const std::string s(text.substr(0, 32));
  const char* begin = s.c_str();
  char* end = nullptr;
  errno = 0;
  // Base 0 takes decimal, 0x hexadecimal and leading-0 octal, so "010" gives 8.
  const long value = std::strtol(begin, &end, 0);
  if (end == begin || errno != 0 || value < 0 || value > kLargestWord) return kNoInputReading;
  for (const char* p = end; *p; ++p) {
    if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return kNoInputReading;
  }
  return static_cast<int>(value);
}

int DigitalInputFile::InputWord() {
  const platform::RemoteFileStatus status = platform::StatRemoteFile(path_);
  if (status.kind != platform::RemoteFileKind::Regular) {
    seenModified_ = -1;
    return word_ = kNoInputReading;
  }
  if (status.modified == seenModified_ && status.size == seenSize_) return word_;
  seenModified_ = status.modified;
  seenSize_ = status.size;
  const auto line = platform::ReadRemoteCommandLine(path_);
  word_ = line ? ParseInputWord(*line) : kNoInputReading;
  return word_;
}

}  // namespace kelvora::daq
