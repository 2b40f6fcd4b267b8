#include "support/PacedLine.h"

#include <algorithm>
#include <chrono>

namespace kelvora::test {
namespace {

// Only a broken peer or a lost line takes this long: bytes known to be coming are read
// without an interval limit, and the peer acts on a command in microseconds when idle.
constexpr std::chrono::milliseconds kPeerLimit{30000};

}  // namespace

PacedLine::PacedLine(std::unique_ptr<platform::SerialLine> inner, LinePace& pace)
    : inner_(std::move(inner)), pace_(pace) {
  platform::Timeouts t;
  t.readIntervalMs = 0;
  t.readPerByteMs = 0;
  t.readConstantMs = static_cast<int>(kPeerLimit.count());
  inner_->SetTimeouts(t);
  pace_.Attach();
}

void PacedLine::Purge() {
  pace_.WaitSettled(kPeerLimit);
  pace_.Read(Take(pace_.Pending()).size());
  pace_.ReleaseHeld();
}

long PacedLine::Write(std::span<const std::uint8_t> bytes) {
  pace_.ReleaseHeld();
  const long n = inner_->Write(bytes);
  if (n > 0) pace_.Wrote(static_cast<std::size_t>(n));
  return n;
}

std::string PacedLine::Read(std::size_t maxBytes) {
  pace_.WaitSettled(kPeerLimit);
  const std::size_t coming = std::min(maxBytes, pace_.Pending());
  if (coming == 0) {
    pace_.ReleaseHeld();
    return {};
  }
  std::string bytes = Take(coming);
  pace_.Read(bytes.size());
  return bytes;
}

std::string PacedLine::Take(std::size_t count) {
  std::string bytes;
  while (bytes.size() < count) {
    const std::string more = inner_->Read(count - bytes.size());
    if (more.empty()) break;
    bytes += more;
  }
  return bytes;
}

}  // namespace kelvora::test
