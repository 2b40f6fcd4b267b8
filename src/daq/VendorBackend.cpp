#include "daq/VendorBackend.h"

#include <cstdlib>

namespace kelvora::daq {

std::string VendorLibraryPath() {
  if (const char* path = std::getenv("KELVORA_DAQMX_LIBRARY"); path && *path) return path;
  return "libnidaqmx.so";
}

std::unique_ptr<DaqBackend> LoadVendorBackend(std::string& whyNot) {
  whyNot = "The data-acquisition library is not supported in this build";
  return nullptr;
}

}  // namespace kelvora::daq
