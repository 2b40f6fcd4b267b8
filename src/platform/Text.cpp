/*
 * Converts between Windows-1252 and UTF-8 and provides locale-independent parsing, formatting and
 * ASCII case helpers. Bytes below 0x80 and from 0xA0 keep their value as code points, 0x80..0x9F
 * go through kHighTable, and the reverse direction decodes UTF-8 and looks each code point up
 * again. The number routines use a "C" locale object created once per function.
 */
#include "platform/Text.h"

#include <array>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <cstdint>

namespace kelvora::platform {

namespace {

// Code points of 0x80..0x9F. The five bytes Windows leaves undefined map to the C1
// control with the same number, as the Windows conversion does, so they round-trip.
constexpr std::array<char32_t, 32> kHighTable{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Callers here pass only code points below 0x10000 (table entries and bytes up to 0xFF), so at
// most three bytes are written; for example 0xB0 gives 0xC2 0xB0.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

char EncodeCp1252(char32_t cp) {
  // ASCII and 0xA0..0xFF keep their value; anything else is found by its index in kHighTable, so
  // U+20AC gives 0x80, and a code point absent from the table gives '?'.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (std::size_t i = 0; i < kHighTable.size(); ++i) {
    if (kHighTable[i] == cp) return static_cast<char>(0x80 + i);
  }
  return '?';
}

// Decodes one UTF-8 sequence at `i`; returns false (and advances one byte) when invalid.
bool DecodeUtf8(std::string_view text, std::size_t& i, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  std::size_t length = 0;
  char32_t minimum = 0;
  if (b0 < 0x80) {
    cp = b0;
    ++i;
    return true;
  } else if ((b0 & 0xE0) == 0xC0) {
    length = 2, cp = b0 & 0x1F, minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, cp = b0 & 0x0F, minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, cp = b0 & 0x07, minimum = 0x10000;
  } else {
    ++i;
    return false;
  }
  // A sequence cut off by the end of the text is invalid; only the lead byte is skipped, so
  // decoding resumes at the next byte.
  if (i + length > text.size()) {
    ++i;
    return false;
  }
  for (std::size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return false;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Rejects overlong forms (below the minimum for the length, such as C0 80 for U+0000), values
  // past U+10FFFF and UTF-16 surrogate halves.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return false;
  }
  i += length;
  return true;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  // Each input byte yields one to three UTF-8 bytes; the extra quarter is only a size hint.
  out.reserve(text.size() + text.size() / 4);
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out.push_back(c);
    } else if (b < 0xA0) {
      AppendUtf8(out, kHighTable[b - 0x80]);
    } else {
      AppendUtf8(out, b);
    }
  }
  return out;
}

std::string Utf8ToCp1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t cp = 0;
    // Each valid sequence yields one byte and each invalid byte one '?', so the output is never
    // longer than the input.
    out.push_back(DecodeUtf8(text, i, cp) ? EncodeCp1252(cp) : '?');
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t cp = 0;
    if (!DecodeUtf8(text, i, cp)) return false;
  }
  return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string ToLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view TrimSpace(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

int ParseIntLikeAtoi(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Wraps on overflow like the platform's conversion instead of being undefined.
  std::uint32_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10u + static_cast<std::uint32_t>(text[i++] - '0');
  }
  // Negation in unsigned arithmetic: "-2147483648" accumulates 2147483648u, and 0u minus that is
  // the same bit pattern, which converts to INT_MIN.
  if (negative) value = 0u - value;
  return static_cast<int>(value);
}

double ParseDoubleLikeAtof(std::string_view text) {
  // strtod under a fixed "C" locale: the C rule exactly (hex, inf, overflow to HUGE_VAL)
  // but a settings file reads the same whatever the desktop's number format is.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  // strtod_l needs a terminated string; cutting at the first NUL matches what atof would see of a
  // C string.
  const std::string copy(text.substr(0, text.find('\0')));
  return strtod_l(copy.c_str(), nullptr, cLocale);
}

std::optional<double> ParseFiniteNumber(std::string_view text) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const std::string copy(TrimSpace(text));
  if (copy.empty() || copy.find('\0') != std::string::npos) return std::nullopt;
  char* end = nullptr;
  const double value = strtod_l(copy.c_str(), &end, cLocale);
  // The parse must consume the whole trimmed text, so "12,5" stops at the comma and fails; inf,
  // nan and overflow to HUGE_VAL fail the finiteness check.
  if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string FormatC(const char* format, ...) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  // uselocale switches only this thread's locale and is restored below, so other threads keep
  // theirs.
  const locale_t previous = uselocale(cLocale);
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // The first pass, on a copy of the arguments, measures the length; the second writes into a
  // buffer one byte longer for vsnprintf's terminator, which the final resize drops.
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (length > 0) {
    out.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<std::size_t>(length));
  }
  va_end(args);
  uselocale(previous);
  return out;
}

}  // namespace kelvora::platform
