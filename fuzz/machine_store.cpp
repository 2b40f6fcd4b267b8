// Fuzz target: the machine store's text. What parses is written again as the program
// writes it, and that text parses to itself.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/MachineStore.h"

using kelvora::platform::MachineStore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto once = MachineStore::Rewritten(text);
  if (!once) return 0;
  const auto twice = MachineStore::Rewritten(*once);
  if (!twice || *twice != *once) std::abort();
  return 0;
}
