/*
 * Turns graph settings into a fixed-size little-endian byte record and reads them back.
 * EncodeGraphSettings packs the kind, the eight booleans as a flag mask, the channel array as a
 * bit mask, the four axis limits as raw double bits and each legend line into its own zero-padded
 * field. DecodeGraphSettings undoes each step, but reads a field only when the given span holds
 * all of its bytes. Byte order comes from shifts rather than from the host, so a record reads the
 * same on any machine.
 */
#include "ui/graphs/GraphSettingsRecord.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace kelvora::ui {
namespace {

// Byte offsets of the fields: the four 8-byte limits fill bytes 12 to 43, and the legend fields
// start right after them at 44.
constexpr std::size_t kKindAt = 0, kFlagsAt = 4, kChannelsAt = 8, kLimitsAt = 12, kLegendAt = 44;

enum Flag : std::uint32_t {
  kDataAtBottom = 1u << 0, kBlackAndWhite = 1u << 1, kSetPoint = 1u << 2, kProcessVariable = 1u << 3,
  kAbort = 1u << 4, kTolerance = 1u << 5, kLogX = 1u << 6, kLogY = 1u << 7,
};

void PutU32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
  // Lowest byte first: the value 0x01020304 written at offset 4 puts 04 03 02 01 into bytes 4 to
  // 7.
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void PutF64(std::span<std::uint8_t> b, std::size_t at, double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

std::uint32_t GetU32(std::span<const std::uint8_t> b, std::size_t at) {
  std::uint32_t v = 0;
  // Starts from the highest byte so each shift moves the bytes already read upward, which exactly
  // reverses PutU32.
  for (int i = 3; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

double GetF64(std::span<const std::uint8_t> b, std::size_t at) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | b[at + i];
  return std::bit_cast<double>(bits);
}

// A field that is only partly present counts as missing.
bool Reaches(std::span<const std::uint8_t> b, std::size_t at, std::size_t size) { return b.size() >= at + size; }

}  // namespace

std::array<std::uint8_t, kGraphRecordSize> EncodeGraphSettings(const GraphSettings& s) {
  // Value-initialised, so spare room, unused legend bytes and each legend terminator are zero.
  std::array<std::uint8_t, kGraphRecordSize> record{};
  std::span<std::uint8_t> b(record);
  PutU32(b, kKindAt, static_cast<std::uint32_t>(s.kind));
  std::uint32_t flags = 0;
  const std::pair<bool, Flag> bits[] = {
      {s.dataAtBottom, kDataAtBottom}, {s.blackAndWhite, kBlackAndWhite}, {s.setPoint, kSetPoint},
      {s.processVariable, kProcessVariable}, {s.abort, kAbort}, {s.tolerance, kTolerance},
      {s.logX, kLogX}, {s.logY, kLogY},
  };
  for (const auto& [on, flag] : bits) {
    if (on) flags |= flag;
  }
  PutU32(b, kFlagsAt, flags);
  std::uint32_t channels = 0;
  for (std::size_t c = 0; c < s.channels.size(); ++c) {
    if (s.channels[c]) channels |= 1u << c;
  }
  PutU32(b, kChannelsAt, channels);
  const double limits[] = {s.xMinimum, s.xMaximum, s.yMinimum, s.yMaximum};
  for (std::size_t i = 0; i < 4; ++i) PutF64(b, kLimitsAt + 8 * i, limits[i]);
  for (std::size_t line = 0; line < s.legend.size(); ++line) {
    const std::string& text = s.legend[line];
    // Copies at most 79 bytes, so the last byte of each 80-byte field stays zero and ends the
    // text; longer lines are cut.
    std::memcpy(&record[kLegendAt + line * kGraphLegendField], text.data(),
                std::min(text.size(), kGraphLegendField - 1));
  }
  return record;
}

std::optional<GraphSettings> DecodeGraphSettings(std::span<const std::uint8_t> b) {
  // Bytes beyond the full record size are ignored rather than refused.
  if (b.size() > kGraphRecordSize) b = b.first(kGraphRecordSize);
  if (!Reaches(b, kKindAt, 4)) return std::nullopt;
  GraphSettings s;
  s.kind = static_cast<std::int32_t>(GetU32(b, kKindAt));
  // An unknown kind rejects the whole record; it is not replaced by a default.
  if (!IsGraphKind(s.kind)) return std::nullopt;
  // Each later field is read only when it is complete, otherwise it keeps its default: a 12-byte
  // record sets kind, flags and channels but leaves the limits and legend untouched.
  if (Reaches(b, kFlagsAt, 4)) {
    const std::uint32_t flags = GetU32(b, kFlagsAt);
    s.dataAtBottom = (flags & kDataAtBottom) != 0;
    s.blackAndWhite = (flags & kBlackAndWhite) != 0;
    s.setPoint = (flags & kSetPoint) != 0;
    s.processVariable = (flags & kProcessVariable) != 0;
    s.abort = (flags & kAbort) != 0;
    s.tolerance = (flags & kTolerance) != 0;
    s.logX = (flags & kLogX) != 0;
    s.logY = (flags & kLogY) != 0;
  }
  if (Reaches(b, kChannelsAt, 4)) {
    const std::uint32_t channels = GetU32(b, kChannelsAt);
    for (std::size_t c = 0; c < s.channels.size(); ++c) s.channels[c] = (channels >> c) & 1u;
  }
  if (Reaches(b, kLimitsAt, 32)) {
    double* limits[] = {&s.xMinimum, &s.xMaximum, &s.yMinimum, &s.yMaximum};
    for (std::size_t i = 0; i < 4; ++i) {
      const double v = GetF64(b, kLimitsAt + 8 * i);
      // A single NaN or infinite limit rejects the whole record, including the limits already
      // stored in s.
      if (!std::isfinite(v)) return std::nullopt;
      *limits[i] = v;
    }
  }
  for (std::size_t line = 0; line < s.legend.size(); ++line) {
    const std::size_t at = kLegendAt + line * kGraphLegendField;
    // The legend stops at the first incomplete field; the lines before it are kept.
    if (!Reaches(b, at, kGraphLegendField)) break;
    const char* field = reinterpret_cast<const char*>(&b[at]);
    // strnlen stops at 79 bytes, so a field with no terminator still reads only inside its own
    // field.
    s.legend[line].assign(field, strnlen(field, kGraphLegendField - 1));
  }
  return s;
}

}  // namespace kelvora::ui
