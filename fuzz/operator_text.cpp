// Texts the operator or a second start types in: the start offset, the command line,
// the status template and the manual edit's set-point targets. Every input must be read without a crash, and the results keep
// their limits.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/CommandLine.h"
#include "app/StatusMessage.h"
#include "chamber/ChamberConstants.h"
#include "chamber/ManualEdit.h"
#include "chamber/StartOffset.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

struct EchoTags : kelvora::app::TagExpander {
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
  for (const auto& name : kelvora::app::SplitCommandLine(text)) {
    Check(!name.empty() && name.size() <= kelvora::app::kMaxCommandLineName);
    kelvora::app::RouteCommandLineFile(name);
  }
  kelvora::app::ClassifyStartupCommandLine(text);
  const auto request = kelvora::app::ParsePrintCommandLine(text);
  Check(request.file.size() <= kelvora::app::kMaxCommandLineName);
  EchoTags tags;
  std::string out;
  kelvora::app::ExpandStatusTemplate(text, tags, out);
  Check(out.size() < kelvora::app::kStatusBufferSize);
  return 0;
}
