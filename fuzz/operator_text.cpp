// Texts the operator or a second start types in: the start offset, the command line,
// the status template and the manual edit's set-point targets. Every input must be read without a crash, and the results keep
// their limits.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "chamber/ChamberConstants.h"
#include "chamber/ManualEdit.h"
#include "chamber/StartOffset.h"
#include "output/StatusMessage.h"
#include "station/CommandLine.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

struct EchoTags : kelvora::output::TagExpander {
  bool ExpandParam(std::string_view name, std::string& out) override {
    if (name.size() % 2) return false;
    out += name;
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  kelvora::chamber::ParseStartOffset(text);
  const float target = kelvora::chamber::ParseManualTarget(text);
  Check(target == kelvora::chamber::kOffMarker || (target >= -9999.9f && target <= 9999.9f));
  for (const auto& name : kelvora::station::SplitCommandLine(text)) {
    Check(!name.empty() && name.size() <= kelvora::station::kMaxCommandLineName);
    kelvora::station::RouteCommandLineFile(name);
  }
  kelvora::station::ClassifyStartupCommandLine(text);
  const auto request = kelvora::station::ParsePrintCommandLine(text);
  Check(request.file.size() <= kelvora::station::kMaxCommandLineName);
  EchoTags tags;
  std::string out;
  kelvora::output::ExpandStatusTemplate(text, tags, out);
  Check(out.size() < kelvora::output::kStatusBufferSize);
  return 0;
}
