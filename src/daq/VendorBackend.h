#pragma once
// The vendor's data-acquisition library, loaded at run time when it is installed; the
// program builds and runs without it.
#include <memory>
#include <string>

#include "daq/DaqBackend.h"

namespace kelvora::daq {

// The shared library's file name, or the path in KELVORA_DAQMX_LIBRARY when set (the
// tests load a stand-in that way).
std::string VendorLibraryPath();

// The back end over the loaded library; null, with the reason in `whyNot`, when the
// library is missing, lacks a function or reports a version we do not speak.
std::unique_ptr<DaqBackend> LoadVendorBackend(std::string& whyNot);

}  // namespace kelvora::daq
