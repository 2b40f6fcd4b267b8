#pragma once
// The profile of a chamber test: the list of points with their segments and the
// profile-wide settings. Kept as plain data so a document can copy it in one step and
// the file reader, the JSON form and the editor can reach every field by its name.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "chamber/ChamberConstants.h"

namespace kelvora::chamber {

template <typename T>
using PointArray = std::array<T, kMaxPoints>;
using Label = std::array<char, kLabelSize>;          // zero-padded char[20]
using VibTestName = std::array<char, kVibTestNameSize>;

struct PidValues {
  float P = 5.0f;
  float I = 0.0f;
  float D = 0.0f;
  friend bool operator==(const PidValues&, const PidValues&) = default;
};

// Size of the graph display settings record in current files; its layout belongs to
// the graphs, the profile only carries its bytes.
inline constexpr int kGraphSettingsSize = 356;

struct ChamberProfile {
  // Points. Entries at and above pointCount are not part of the profile.
  int pointCount = 1;
  PointArray<float> time{};
  PointArray<float> temperature{};
  PointArray<float> deviation{};
  PointArray<float> humidity{};
  PointArray<float> vibration{};
  PointArray<std::int32_t> events{};
  PointArray<std::int32_t> kind{};
  PointArray<std::uint32_t> loopCount{};
  PointArray<std::int32_t> loopFrom{};
  PointArray<std::int32_t> pidSet{};
  PointArray<VibTestName> vibTestName{};

  // Profile-wide settings.
  int repeatCount = 1;
  int controlLoop = 1;                 // 0 "Single Loop", 1 "Cascaded"
  float soakWindowMinus = 5.0f;
  float soakWindowPlus = 5.0f;
  std::array<PidValues, kPidSetCount> pidSets{};
  float tempLowLimit = -9999.9f;
  float tempHighLimit = 9999.9f;
  float humidityHighLimit = 100.0f;
  float vibHighLimit = 9999.9f;
  std::array<float, 4> reservedLimits{100.0f, -9999.9f, 60.0f, 60.0f};
  int saveIntervalSeconds = 600;
  int saveEveryInterval = 0;
  int saveAfterSegment = 1;
  int saveAfterTest = 1;
  int saveAfterCompression = 1;
  int overwriteEverySave = 0;          // never stored in chamber files
  int promptForDataFile = 0;
  std::string dataFolder;              // Windows-1252 bytes
  std::string profilePath;
  std::string profileText1;
  std::string profileText2;
  std::string profileText3;
  float sampleRate = 49152.0f;
  int acquisitionMode = 1;
  int blockLength = 4096;
  int histogramBins = 321;
  float fatigueExponent = 8.0f;
  std::uint8_t fatigueOption = 0;      // 0 "Accel", 1 "Velocity"
  int psdAveraging = 0;
  float bandLow = 10.0f;
  float bandHigh = 17500.0f;
  int editorSelection = 5;
  int controllerKind = 0;

  // Channels: labels, in-use flags and the latest readings stored with the profile.
  std::array<Label, kTempChannels> tempLabels{};
  std::array<Label, kHumidityChannels> humidityLabels{};
  std::array<Label, kVibChannels> vibLabels{};
  std::array<Label, kAuxChannels> auxLabels{};
  std::array<std::uint8_t, kTempChannels> tempInUse{};
  std::array<std::uint8_t, kHumidityChannels> humidityInUse{};
  std::array<std::uint8_t, kVibChannels> vibInUse{};
  std::array<std::uint8_t, kVibChannels> vibFlags2{};   // carried for the analysis
  std::array<float, kTempChannels> lastTemp{};
  std::array<float, kHumidityChannels> lastHumidity{};
  std::array<float, kVibChannels> lastVibRms{};
  std::array<float, kVibChannels> lastVelocity{};
  std::array<float, kVibChannels> lastDisplacement{};
  std::array<float, kVibChannels> lastFatigueRate{};
  std::array<float, kVibChannels> accumulatedFatigue{};
  float lastVibController = 0.0f;

  // Graph display settings record; graphSettingsSize is the size it was read with (older
  // files carry shorter records that the graphs complete).
  std::array<std::uint8_t, kGraphSettingsSize> graphSettings{};
  int graphSettingsSize = kGraphSettingsSize;

  friend bool operator==(const ChamberProfile&, const ChamberProfile&) = default;
};

// Kind names as the document keeps them: seven 20-byte, zero-padded entries.
inline constexpr std::array<const char*, kSegmentKindCount> kSegmentKindNames{
    "NORM", "SHORT", "G.SOAK", "LOOP", "START VIB", "STOP VIB", "WAIT A6"};

// Text of a zero-padded fixed field, up to its first zero.
template <std::size_t N>
std::string FixedText(const std::array<char, N>& field) {
  std::size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return std::string(field.data(), n);
}

// Stores text into a zero-padded field, cut so a terminating zero always fits.
template <std::size_t N>
void SetFixedText(std::array<char, N>& field, std::string_view text) {
  field.fill('\0');
  const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
  for (std::size_t i = 0; i < n; ++i) field[i] = text[i];
}

}  // namespace kelvora::chamber
