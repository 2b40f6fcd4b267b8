#pragma once
// Import of the older generation's text profiles (".chm"), read only. The old format
// held up to 100 segments, each with a start and an end value; old segment n becomes
// the point pair 2n, 2n + 1: a 1-second step to its start values, then a ramp over its
// duration to its end values.
#include <cstdint>
#include <span>
#include <string>

#include "chamber/ChamberProfile.h"

namespace kelvora::chamber {

inline constexpr int kOldProfileSegments = 100;
// Every value block of the file has room for 200 lines; only the first 100 are used.
inline constexpr int kOldProfileBlockLines = 200;

// Stores the lines of an old profile into the profile fields they name; every other
// field keeps its value. The old format carried no units: values are stored as written.
void ParseOldProfile(std::span<const std::uint8_t> bytes, ChamberProfile& profile);

// The path an imported old profile is saved under: a name ending in ".chm" (any case)
// gets ".qcp" in its place; any other name stays as it is.
std::string OldProfilePath(const std::string& path);

}  // namespace kelvora::chamber
