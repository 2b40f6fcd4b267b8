#pragma once
// The 44-byte window-placement record kept in the machine store ("WindowPlacement" for
// the main window, "ChamberBigDisplay" for the big display). Its layout is the one
// files written on Windows carry: length, flags, show state, the minimised and
// maximised positions and the normal-position rectangle, all 32-bit little-endian.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace kelvora::config {

inline constexpr std::size_t kWindowPlacementSize = 44;
inline constexpr std::uint32_t kShowHidden = 0;
inline constexpr std::uint32_t kShowNormal = 1;
inline constexpr std::uint32_t kShowMinimized = 2;
inline constexpr std::uint32_t kShowMaximized = 3;

struct WindowRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool WellFormed() const { return left < right && top < bottom; }
};

struct WindowPlacement {
  std::uint32_t flags = 0;
  std::uint32_t showState = kShowNormal;
  std::int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
  WindowRect normal;
};

// The record when it is exactly 44 bytes with a length field of 44 and a well-formed
// normal rectangle; anything else is ignored as the program always did.
std::optional<WindowPlacement> ParseWindowPlacement(std::span<const std::uint8_t> bytes);

// The record written at close: length 44, flags 0, show state 3 when maximised else 1,
// minimised and maximised positions zero, the saved rectangle.
std::array<std::uint8_t, kWindowPlacementSize> EncodeWindowPlacement(const WindowRect& normal,
                                                                     bool maximized);
// Any record as given (the length field is always 44).
std::array<std::uint8_t, kWindowPlacementSize> EncodeWindowPlacement(const WindowPlacement& placement);

}  // namespace kelvora::config
