#pragma once
// Windows-1252 is the byte encoding of every text inside the core and its files
// (unit names carry 0xB0 and 0xB2); the front ends convert at their edge.
#include <optional>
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

namespace kelvora::platform {

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);

// White space (space, tab, CR, LF, VT, FF) removed at both ends.
std::string_view TrimSpace(std::string_view text);

// The C library's atoi and atof rules, independent of the process locale: leading white
// space, optional sign, then as much of a number as there is; nothing readable gives 0.
// Integer overflow wraps at 32 bits instead of being undefined.
int ParseIntLikeAtoi(std::string_view text);
double ParseDoubleLikeAtof(std::string_view text);
// An operator's entry: the whole text, white space around it aside, is one finite number
// with a point as the decimal separator; nullopt for anything else ("", "12,5", "1e999").
std::optional<double> ParseFiniteNumber(std::string_view text);

}  // namespace kelvora::platform

namespace kelvora::platform {

// printf-style formatting under the "C" locale, so "%.16g" always writes a point as the
// decimal separator even after a front end has switched the process to the desktop's locale.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kelvora::platform
