#pragma once
// Windows-1252 is the byte encoding of every text inside the core and its files
// (unit names carry 0xB0 and 0xB2); the front ends convert at their edge.
#include <string>
#include <string_view>

namespace kelvora::platform {

std::string Cp1252ToUtf8(std::string_view text);
// Characters with no Windows-1252 form become '?'; invalid UTF-8 bytes too.
std::string Utf8ToCp1252(std::string_view text);

// ASCII-only case folding, as the settings and file-name rules compare names.
bool EqualsNoCase(std::string_view a, std::string_view b);
std::string ToLowerAscii(std::string_view text);

}  // namespace kelvora::platform
