// The remote-control file's command line, as a supervising system (or anything else
// that can write the file) leaves it: every line is read without a crash, a load's path
// comes from the line, and manual targets and rates keep their limits.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "automation/RemoteCommand.h"
#include "chamber/ChamberConstants.h"
#include "platform/RemoteFile.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelvora::automation;
  const std::string_view text(reinterpret_cast<const char*>(data),
                              size < kelvora::platform::kRemoteLineMax ? size : kelvora::platform::kRemoteLineMax);
  const RemoteCommand command = ParseRemoteCommand(text);
  Check(command.path.size() <= text.size());
  if (command.verb == RemoteVerb::Manual) {
    const ManualRamp ramp = ManualRampOf(command.quantity, command.target, command.rate);
    Check(ramp.target == kelvora::chamber::kOffMarker || (ramp.target >= -9999.9f && ramp.target <= 9999.9f));
    Check(!std::isnan(ramp.rate) && std::fabs(ramp.rate) >= 0.1);
  }
  return 0;
}
