// Reading an old ".rsk" data file into the chamber document.
#include "chamber/ImportOldData.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "chamber/ChamberDoc.h"
#include "chamber/OldFormatLines.h"
#include "chamber/RecordCount.h"
#include "chamber/VibrationRecompute.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"

namespace kelvora::chamber {

namespace {

// Two halves of 81 values each cover bins 0 through 161.
constexpr int kHistogramHalf = 81;   // each half of a stored histogram, upper half first
constexpr double kSecondsPerMinute = 60.0;

// Every real read from the file passes through ToStoredFloat before it is kept.
float Real(OldFormatLines& lines) { return ToStoredFloat(lines.Real()); }

// Reads kOldHistoryLength reals, dividing each by divisor; the time histories pass 60 to turn
// seconds into minutes.
void ReadHistory(OldFormatLines& lines, std::vector<float>& target, double divisor = 1.0) {
  target.resize(kOldHistoryLength);
  for (float& v : target) v = ToStoredFloat(lines.Real() / divisor);
}

// Every vector is sized before reading so the readers below can index into it directly.
void AllocateBlocks(OldDataFile& f) {
  for (auto& w : f.waveform) w.resize(kOldBlockLength);
  for (auto& h : f.histogram) h.resize(kOldHistogramBins);
  for (auto& r : f.fatigueRate) r.resize(kOldHistoryLength);
  for (auto* v : {&f.recordTime, &f.demandTime, &f.airTemperature, &f.productTemperature,
                  &f.demandTemperature, &f.vibController, &f.demandVibration, &f.humidity,
                  &f.demandHumidity}) {
    v->resize(kOldHistoryLength);
  }
}

// The reads follow the file's line order; each Skip(1) passes over one line that is not kept.
void ReadHeader(OldFormatLines& lines, OldDataFile& f) {
  f.sampleRate = Real(lines);
  for (int& v : f.displayIntegers) v = lines.Integer();
  for (float& v : f.displayReals) v = Real(lines);
  for (float& v : f.accumulatedFatigue) v = Real(lines);
  for (float& v : f.latestRms) v = Real(lines);
  f.latestAirTemperature = Real(lines);
  for (std::string& label : f.labels) label = std::string(lines.Text());
  f.lastTickText = std::string(lines.Text());
  lines.Skip(1);
  f.profileText1 = std::string(lines.Text());
  f.profileText2 = std::string(lines.Text());
  f.profileText3 = std::string(lines.Text());
  lines.Skip(1);
  f.profilePath = std::string(lines.Text());
}

void ReadBlocks(OldFormatLines& lines, OldDataFile& f) {
  for (auto& w : f.waveform) {
    for (int i = 0; i < kOldWaveformLines; ++i) w[static_cast<std::size_t>(i)] = Real(lines);
    // Only kOldWaveformLines samples are stored, so the rest of the block repeats the last stored
    // sample.
    std::fill(w.begin() + kOldWaveformLines, w.end(), w[kOldWaveformLines - 1]);
  }
  // The old histogram was kept as two halves around its centre: the upper bins in
  // rising order, then the lower bins from the centre outwards.
  for (auto& h : f.histogram) {
    for (int k = 0; k < kHistogramHalf; ++k) h[static_cast<std::size_t>(kHistogramHalf + k)] = Real(lines);
    // The first value read goes to bin 81; the 82nd value read goes to bin 80, and the last goes
    // to bin 0.
    for (int k = 0; k < kHistogramHalf; ++k) h[static_cast<std::size_t>(kHistogramHalf - 1 - k)] = Real(lines);
  }
  // One history length of lines is passed over before the fatigue rates.
  lines.Skip(kOldHistoryLength);
  for (auto& r : f.fatigueRate) ReadHistory(lines, r);
  ReadHistory(lines, f.recordTime, kSecondsPerMinute);
  ReadHistory(lines, f.demandTime, kSecondsPerMinute);
  ReadHistory(lines, f.airTemperature);
  ReadHistory(lines, f.productTemperature);
  ReadHistory(lines, f.demandTemperature);
  ReadHistory(lines, f.vibController);
  ReadHistory(lines, f.demandVibration);
  ReadHistory(lines, f.humidity);
  ReadHistory(lines, f.demandHumidity);
}

template <typename Array>
void CopyHistory(const std::vector<float>& from, Array& to) {
  std::copy(from.begin(), from.end(), to.data());
}

template <typename Array>
void IncludeAll(ValueRange& range, const Array& values, int count) {
  for (int i = 0; i < count; ++i) range.Include(values[static_cast<std::size_t>(i)]);
}

}  // namespace

void ValueRange::Include(float value) {
  if (std::isnan(value)) return;
  low = std::min(low, value);
  high = std::max(high, value);
}

// Returns null only when memory runs out; after that, the values come from whatever OldFormatLines
// yields for each line.
std::unique_ptr<OldDataFile> ParseOldData(std::span<const std::uint8_t> bytes) {
  std::unique_ptr<OldDataFile> file;
  try {
    file = std::make_unique<OldDataFile>();
    AllocateBlocks(*file);
  } catch (const std::bad_alloc&) {
    platform::LogError("out of memory for an old data file");
    return nullptr;
  }
  OldFormatLines lines(bytes);
  ReadHeader(lines, *file);
  ReadBlocks(lines, *file);
  return file;
}

double OldWaveformTimeMs(int sample, double sampleRate) {
  const int stored = std::clamp(sample, 0, kOldWaveformLines - 1);
  // Samples past the stored part take the time of the last stored sample; at 1000 Hz, sample 10 is
  // at 10 ms.
  return stored / (sampleRate * 0.001);
}

// Runs after the conversion back, so the ranges are in the shown units. The air, product and
// demand temperatures share one range, and NaN values are left out of every range.
OldDataGraphValues GraphValuesOfImport(const CChamberDoc& doc, const OldDataFile& file) {
  OldDataGraphValues g;
  g.displayIntegers = file.displayIntegers;
  g.displayReals = file.displayReals;
  constexpr int n = kOldHistoryLength;
  for (int c = 0; c < kOldDataChannels; ++c) IncludeAll(g.fatigueRate, doc.recordFatigueRate[c], n);
  IncludeAll(g.temperature, doc.recordTemp[1], n);
  IncludeAll(g.temperature, doc.recordTemp[0], n);
  IncludeAll(g.temperature, doc.demand.temperature, std::min(n, doc.demand.count));
  IncludeAll(g.vibration, doc.recordVibController, n);
  IncludeAll(g.vibration, doc.demand.vibration, std::min(n, doc.demand.count));
  IncludeAll(g.humidity, doc.recordHumidity[0], n);
  IncludeAll(g.humidity, doc.demand.humidity, std::min(n, doc.demand.count));
  // The time span is the record time in the last history slot.
  g.timeSpanMinutes = doc.recordTime[n - 1];
  return g;
}

// Switches the document to base units, fills it from the parsed file, recomputes the vibration
// values, switches back to the shown units, and marks the document complete. A read or parse
// failure returns false before any of this.
bool CChamberDoc::ImportOldDataText(std::span<const std::uint8_t> bytes, OldDataGraphValues* graph) {
  const std::unique_ptr<OldDataFile> file = ParseOldData(bytes);
  if (!file) return false;
  const OldDataFile& f = *file;

  // The old format knew no units: its values are in the base units. What the file does
  // not set keeps its value through the conversion back into the units shown.
  const config::UnitFactors shown = context_.units;
  const config::UnitFactors base;
  // Converting to base first lets values the file does not set survive the round trip, while the
  // file's base-unit values come out in the shown units after the second conversion.
  ConvertUnits(shown, base);

  sampleRate = f.sampleRate;
  for (int c = 0; c < kOldDataChannels; ++c) {
    accumulatedFatigue[c] = f.accumulatedFatigue[c];
    lastVibRms[c] = f.latestRms[c];
    SetFixedText(vibLabels[c], f.labels[c]);
  }
  lastTemp[1] = f.latestAirTemperature;
  lastTickText = f.lastTickText;
  profileText1 = f.profileText1;
  profileText2 = f.profileText2;
  profileText3 = f.profileText3;
  profilePath = f.profilePath;

  histogramBins = kOldHistogramBins;
  blockLength = kOldBlockLength;
  spectrumLength = kOldBlockLength / 2;
  // The demand curve is sized to the history length before its arrays are overwritten below.
  SetDemandCount(kOldHistoryLength);
  recordCapacity = kOldHistoryLength;
  for (int c = 0; c < kOldDataChannels; ++c) {
    std::copy(f.waveform[c].begin(), f.waveform[c].end(), vibBlock[c].data());
    CopyHistory(f.fatigueRate[c], recordFatigueRate[c]);
  }
  CopyHistory(f.recordTime, recordTime);
  CopyHistory(f.demandTime, demand.time);
  CopyHistory(f.airTemperature, recordTemp[1]);
  CopyHistory(f.productTemperature, recordTemp[0]);
  CopyHistory(f.demandTemperature, demand.temperature);
  CopyHistory(f.vibController, recordVibController);
  CopyHistory(f.demandVibration, demand.vibration);
  CopyHistory(f.humidity, recordHumidity[0]);
  CopyHistory(f.demandHumidity, demand.humidity);
  // Replaces the header's air temperature with the last value of the air history.
  lastTemp[1] = f.airTemperature.back();
  lastVibController = f.vibController.back();
  // The record count is taken from the stored times, not from the full history length.
  recordCount = RecordCountFromTimes(f.recordTime);
  currentSample = 0;

  // The recompute runs while the document is still in base units, before the conversion back.
  RecomputeVibrationAfterLoad(*this);
  ConvertUnits(base, shown);
  if (graph != nullptr) *graph = GraphValuesOfImport(*this, f);
  SetComplete(true);
  return true;
}

bool CChamberDoc::ImportOldData(const std::string& path, OldDataGraphValues* graph) {
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes)) return false;
  // Views the file's bytes as unsigned bytes for the parser.
  return ImportOldDataText(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                           graph);
}

}  // namespace kelvora::chamber
