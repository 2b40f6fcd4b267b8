#pragma once
// Text for JSON output: JSON wants UTF-8, the core holds Windows-1252.
#include <string>
#include <string_view>

#include "platform/Text.h"

namespace kelvora::cli {

inline std::string FromCp1252(std::string_view text) { return platform::Cp1252ToUtf8(text); }

// File names are the file system's bytes, normally UTF-8 already; only names that are
// not are taken as Windows-1252 (files brought over from the Windows program).
inline std::string PathText(std::string_view path) {
  return platform::IsValidUtf8(path) ? std::string(path) : platform::Cp1252ToUtf8(path);
}

}  // namespace kelvora::cli
