#pragma once
// The start-offset dialog's text: how an offset is shown and how a typed offset is read.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvora::chamber {

// "%H:%M:%S" below one day, else "%D Days %H:%M:%S" (negative offsets show as 0).
std::string FormatStartOffset(std::int64_t seconds);

// Reads numbers, each optionally followed by a unit letter D, H, M or S (either case).
// Numbers without a letter fill from the right: seconds, then minutes, hours, days, so
// "1:30:00" is 1 h 30 min. A text that is one plain number (digits and "." only) is
// minutes. Returns whole seconds; nullopt when the text holds no number at all.
std::optional<std::int64_t> ParseStartOffset(std::string_view text);

}  // namespace kelvora::chamber
