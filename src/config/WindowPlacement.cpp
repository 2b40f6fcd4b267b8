/*
 * Reads and writes the 44-byte placement record as eleven 4-byte fields at fixed offsets. Explicit
 * shifts make the fields little-endian whatever the host byte order. Parsing rejects a wrong size,
 * a wrong length field or a malformed rectangle, and encoding always writes the length 44.
 */
#include "config/WindowPlacement.h"

namespace kelvora::config {
namespace {

// No bounds check here; ParseWindowPlacement checks the size before any read.
std::uint32_t ReadU32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

void WriteU32(std::array<std::uint8_t, kWindowPlacementSize>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

std::optional<WindowPlacement> ParseWindowPlacement(std::span<const std::uint8_t> bytes) {
  // Both the span size and the stored length field must equal 44.
  if (bytes.size() != kWindowPlacementSize || ReadU32(bytes, 0) != kWindowPlacementSize) return std::nullopt;
  WindowPlacement p;
  p.flags = ReadU32(bytes, 4);
  p.showState = ReadU32(bytes, 8);
  // Signed fields are reinterpreted through the cast: 0xFFFFFFFF reads as -1.
  p.minX = static_cast<std::int32_t>(ReadU32(bytes, 12));
  p.minY = static_cast<std::int32_t>(ReadU32(bytes, 16));
  p.maxX = static_cast<std::int32_t>(ReadU32(bytes, 20));
  p.maxY = static_cast<std::int32_t>(ReadU32(bytes, 24));
  p.normal.left = static_cast<std::int32_t>(ReadU32(bytes, 28));
  p.normal.top = static_cast<std::int32_t>(ReadU32(bytes, 32));
  p.normal.right = static_cast<std::int32_t>(ReadU32(bytes, 36));
  p.normal.bottom = static_cast<std::int32_t>(ReadU32(bytes, 40));
  // A rectangle with left >= right or top >= bottom rejects the whole record.
  if (!p.normal.WellFormed()) return std::nullopt;
  return p;
}

std::array<std::uint8_t, kWindowPlacementSize> EncodeWindowPlacement(const WindowRect& normal,
                                                                     bool maximized) {
  WindowPlacement p;
  p.showState = maximized ? kShowMaximized : kShowNormal;
  p.normal = normal;
  return EncodeWindowPlacement(p);
}

std::array<std::uint8_t, kWindowPlacementSize> EncodeWindowPlacement(const WindowPlacement& p) {
  // Zero-initialised, although every byte is then overwritten.
  std::array<std::uint8_t, kWindowPlacementSize> b{};
  WriteU32(b, 0, kWindowPlacementSize);
  WriteU32(b, 4, p.flags);
  WriteU32(b, 8, p.showState);
  WriteU32(b, 12, static_cast<std::uint32_t>(p.minX));
  WriteU32(b, 16, static_cast<std::uint32_t>(p.minY));
  WriteU32(b, 20, static_cast<std::uint32_t>(p.maxX));
  WriteU32(b, 24, static_cast<std::uint32_t>(p.maxY));
  WriteU32(b, 28, static_cast<std::uint32_t>(p.normal.left));
  WriteU32(b, 32, static_cast<std::uint32_t>(p.normal.top));
  WriteU32(b, 36, static_cast<std::uint32_t>(p.normal.right));
  WriteU32(b, 40, static_cast<std::uint32_t>(p.normal.bottom));
  return b;
}

}  // namespace kelvora::config
