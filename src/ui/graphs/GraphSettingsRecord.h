#pragma once
// The graph settings as the fixed-size record kept in chamber files and in the machine
// store. All numbers are little-endian; the record is zero-padded to its full size so
// fields can be added in the spare room without changing its length.
//
//   0  int32   kind (700..708)
//   4  uint32  flags: bit 0 data at bottom, 1 black and white, 2 set point,
//              3 process variable, 4 abort, 5 tolerance, 6 log X, 7 log Y
//   8  uint32  channel mask, bit n = channel n + 1
//  12  float64 X minimum, X maximum, Y minimum, Y maximum
//  44  char[80] legend lines 1 to 3, zero-terminated
// 284  spare, zero
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "chamber/ChamberProfile.h"
#include "ui/graphs/GraphSettings.h"

namespace kelvora::ui {

inline constexpr std::size_t kGraphRecordSize = chamber::kGraphSettingsSize;
inline constexpr std::size_t kGraphLegendField = 80;

std::array<std::uint8_t, kGraphRecordSize> EncodeGraphSettings(const GraphSettings& settings);

// A record of any length up to the full size: fields it does not reach keep their
// defaults. Nullopt when it is too short to hold the kind or names a kind no graph
// window shows, or when an axis limit is not a finite number.
std::optional<GraphSettings> DecodeGraphSettings(std::span<const std::uint8_t> record);

}  // namespace kelvora::ui
