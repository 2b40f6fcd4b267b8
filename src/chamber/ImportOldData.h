#pragma once
// Import of the older generation's text data files (".rsk"), read only: a short header
// of single values and texts, then blocks of fixed sizes (four waveforms, four sigma
// histograms, the fatigue-rate histories, the record and demand histories).
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kelvora::chamber {

class CChamberDoc;

// The sizes every old data file has.
inline constexpr int kOldDataChannels = 4;          // vibration channels 0..3
inline constexpr int kOldWaveformLines = 8000;      // samples stored per waveform
inline constexpr int kOldBlockLength = 8192;        // samples 8000..8191 repeat sample 7999
inline constexpr int kOldHistogramBins = 162;
inline constexpr int kOldHistoryLength = 8640;      // demand samples and record capacity

// Smallest and largest value of a history, for a graph's axis; empty when it held no
// number at all.
struct ValueRange {
  float low = std::numeric_limits<float>::infinity();
  float high = -std::numeric_limits<float>::infinity();
  bool Empty() const { return !(low <= high); }
  void Include(float value);
};

// What an old data file says about its graph: the display values of its header and the
// ranges of its histories (in the units shown once the import is done). The layout of
// the graph display settings record is the graphs' own, so these are handed to them as
// they are.
struct OldDataGraphValues {
  std::array<int, 2> displayIntegers{};   // header lines 2, 3
  std::array<float, 4> displayReals{};    // header lines 4..7
  ValueRange fatigueRate;                 // the four fatigue-rate histories
  ValueRange temperature;                 // air, product and demand temperature
  ValueRange vibration;                   // vibration controller and demand vibration
  ValueRange humidity;                    // humidity and demand humidity
  float timeSpanMinutes = 0.0f;           // the last record time
};

// The file's lines, converted and placed as the document takes them (times already in
// minutes, waveforms already padded to the block length, histograms in bin order).
struct OldDataFile {
  float sampleRate = 0.0f;
  std::array<int, 2> displayIntegers{};
  std::array<float, 4> displayReals{};
  std::array<float, kOldDataChannels> accumulatedFatigue{};
  std::array<float, kOldDataChannels> latestRms{};
  float latestAirTemperature = 0.0f;
  std::array<std::string, kOldDataChannels> labels;   // as read; the document cuts them to its fields
  std::string lastTickText;
  std::string profileText1, profileText2, profileText3;
  std::string profilePath;

  std::array<std::vector<float>, kOldDataChannels> waveform;      // kOldBlockLength each
  std::array<std::vector<float>, kOldDataChannels> histogram;     // kOldHistogramBins each
  std::array<std::vector<float>, kOldDataChannels> fatigueRate;   // kOldHistoryLength each
  std::vector<float> recordTime;        // minutes
  std::vector<float> demandTime;        // minutes
  std::vector<float> airTemperature;    // temperature channel 1
  std::vector<float> productTemperature;
  std::vector<float> demandTemperature;
  std::vector<float> vibController;
  std::vector<float> demandVibration;
  std::vector<float> humidity;
  std::vector<float> demandHumidity;
};

// Reads the lines of an old data file; lines past its end read as empty (0). Null only
// when memory for the blocks runs out.
std::unique_ptr<OldDataFile> ParseOldData(std::span<const std::uint8_t> bytes);

// Time of waveform sample i in milliseconds: i / (sampleRate x 0.001) for the samples the
// file held, the last of those for the repeated tail.
double OldWaveformTimeMs(int sample, double sampleRate);

// The graph values of a document that has just imported `file`: the ranges of its
// histories and its time span in the document's units.
OldDataGraphValues GraphValuesOfImport(const CChamberDoc& doc, const OldDataFile& file);

}  // namespace kelvora::chamber
