#pragma once
// Sizes and markers shared by the chamber profile, its demand curve, the recorded data
// and the chamber file format. The capacities are fixed by the stored format: files
// written elsewhere carry these counts, and the arrays are never reallocated while a
// test runs.
#include <cstddef>

namespace kelvora::chamber {

inline constexpr int kMaxPoints = 200;
inline constexpr int kTempChannels = 16;
inline constexpr int kHumidityChannels = 8;
inline constexpr int kVibChannels = 16;
inline constexpr int kAuxChannels = 32;
inline constexpr int kPidSetCount = 5;
inline constexpr int kSegmentKindCount = 7;
inline constexpr int kLabelSize = 20;         // char[20] channel labels
inline constexpr int kVibTestNameSize = 80;   // char[80] per point

// Every record and demand array holds this many entries, allocated once.
inline constexpr int kMaxSamples = 32767;
inline constexpr int kMaxBlockLength = 65536;
inline constexpr int kMaxSpectrumLength = 32768;
inline constexpr int kMaxHistogramBins = 321;
inline constexpr int kInitialRecordCapacity = 4000;
inline constexpr int kAuxTableMax = 10;       // largest M of the auxiliary table
// Automatic data-file names taken by other runs that a save steps over before it gives up.
inline constexpr int kMaxDataFileNumberSearch = 10000;

// "Not controlled" / "no value" for points, demand values and set points.
inline constexpr float kOffMarker = -299.9f;
inline constexpr bool IsOff(float value) { return value <= kOffMarker; }

// Profile walks (loops inside loops, huge loop or repeat counts read from a file) stop
// after this many point visits, so no file can make them run for hours.
inline constexpr long long kMaxWalkSteps = 20'000'000;

enum SegmentKind : int {
  kNorm = 0,
  kShort = 1,
  kGuaranteedSoak = 2,
  kLoop = 3,
  kStartVib = 4,
  kStopVib = 5,
  kWaitA6 = 6,
};

}  // namespace kelvora::chamber
