// Writing the document as JSON.
#include "chamber/ChamberJson.h"

#include <charconv>
#include <cstdlib>

#include "platform/Text.h"

namespace kelvora::chamber {

using nlohmann::json;

// to_chars on a float gives the shortest decimal that reads back as that float, and strtod reads
// that decimal as a double. So the JSON shows -299.9 rather than the double widening of the
// float's exact value. One byte of the buffer is kept for the terminator.
double JsonFloat(float value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text - 1, value);
  *result.ptr = '\0';
  return std::strtod(text, nullptr);
}

namespace {

// Writes `count` entries, and none when count is zero or less. Floats go through JsonFloat; other
// types are pushed as they are.
template <typename T>
json Values(const T* values, int count) {
  json out = json::array();
  for (int i = 0; i < count; ++i) {
    if constexpr (std::is_same_v<T, float>) {
      out.push_back(JsonFloat(values[i]));
    } else {
      out.push_back(values[i]);
    }
  }
  return out;
}

// The count is clamped to 0..N, so it can never read past the array.
template <typename T, std::size_t N>
json Values(const std::array<T, N>& values, int count) {
  return Values(values.data(), std::clamp<int>(count, 0, N));
}

// Every label is written, in use or not: its text is taken up to the fixed size and converted from
// Windows-1252 to UTF-8.
template <std::size_t N>
json LabelsJson(const std::array<Label, N>& labels) {
  json out = json::array();
  for (const Label& label : labels) out.push_back(platform::Cp1252ToUtf8(FixedText(label)));
  return out;
}

// Any nonzero byte becomes true.
template <std::size_t N>
json FlagsJson(const std::array<std::uint8_t, N>& flags) {
  json out = json::array();
  for (std::uint8_t f : flags) out.push_back(f != 0);
  return out;
}

std::string Utf8(const std::string& text) { return platform::Cp1252ToUtf8(text); }

}  // namespace

json ProfileToJson(const CChamberDoc& d) {
  // The arrays hold n entries clamped to 0..kMaxPoints, while pointCount below is the raw field.
  // So pointCount 0 gives "pointCount": 0 with empty arrays, unlike the file, which writes at
  // least one point.
  const int n = std::clamp(d.pointCount, 0, kMaxPoints);
  json j = json::object();
  j["pointCount"] = d.pointCount;
  j["time"] = Values(d.time, n);
  j["temperature"] = Values(d.temperature, n);
  j["deviation"] = Values(d.deviation, n);
  j["humidity"] = Values(d.humidity, n);
  j["vibration"] = Values(d.vibration, n);
  j["events"] = Values(d.events, n);
  j["kind"] = Values(d.kind, n);
  j["loopCount"] = Values(d.loopCount, n);
  j["loopFrom"] = Values(d.loopFrom, n);
  j["pidSet"] = Values(d.pidSet, n);
  json names = json::array();
  // Names are taken only for the first n points.
  for (int k = 0; k < n; ++k) names.push_back(Utf8(FixedText(d.vibTestName[k])));
  j["vibTestName"] = names;
  j["repeatCount"] = d.repeatCount;
  j["controlLoop"] = d.controlLoop;
  j["soakWindowMinus"] = JsonFloat(d.soakWindowMinus);
  j["soakWindowPlus"] = JsonFloat(d.soakWindowPlus);
  json pids = json::array();
  for (const PidValues& p : d.pidSets) {
    pids.push_back({{"P", JsonFloat(p.P)}, {"I", JsonFloat(p.I)}, {"D", JsonFloat(p.D)}});
  }
  j["pidSets"] = pids;
  j["tempLowLimit"] = JsonFloat(d.tempLowLimit);
  j["tempHighLimit"] = JsonFloat(d.tempHighLimit);
  j["humidityHighLimit"] = JsonFloat(d.humidityHighLimit);
  j["vibHighLimit"] = JsonFloat(d.vibHighLimit);
  j["reservedLimits"] = Values(d.reservedLimits, 4);
  j["saveIntervalSeconds"] = d.saveIntervalSeconds;
  // The int flags become JSON booleans: any nonzero value is true.
  j["saveEveryInterval"] = d.saveEveryInterval != 0;
  j["saveAfterSegment"] = d.saveAfterSegment != 0;
  j["saveAfterTest"] = d.saveAfterTest != 0;
  j["saveAfterCompression"] = d.saveAfterCompression != 0;
  j["overwriteEverySave"] = d.overwriteEverySave != 0;
  j["promptForDataFile"] = d.promptForDataFile != 0;
  j["dataFolder"] = Utf8(d.dataFolder);
  j["profilePath"] = Utf8(d.profilePath);
  j["profileText1"] = Utf8(d.profileText1);
  j["profileText2"] = Utf8(d.profileText2);
  j["profileText3"] = Utf8(d.profileText3);
  j["sampleRate"] = JsonFloat(d.sampleRate);
  j["acquisitionMode"] = d.acquisitionMode;
  j["blockLength"] = d.blockLength;
  j["histogramBins"] = d.histogramBins;
  j["fatigueExponent"] = JsonFloat(d.fatigueExponent);
  j["fatigueOption"] = d.fatigueOption;
  j["psdAveraging"] = d.psdAveraging;
  j["bandLow"] = JsonFloat(d.bandLow);
  j["bandHigh"] = JsonFloat(d.bandHigh);
  j["editorSelection"] = d.editorSelection;
  j["controllerKind"] = d.controllerKind;
  j["tempLabels"] = LabelsJson(d.tempLabels);
  j["humidityLabels"] = LabelsJson(d.humidityLabels);
  j["vibLabels"] = LabelsJson(d.vibLabels);
  j["auxLabels"] = LabelsJson(d.auxLabels);
  j["tempInUse"] = FlagsJson(d.tempInUse);
  j["humidityInUse"] = FlagsJson(d.humidityInUse);
  j["vibInUse"] = FlagsJson(d.vibInUse);
  return j;
}

// The series hold pointers into `d`, so they are valid only while `d` lives. The per-channel
// entries list every channel's array, in use or not.
std::vector<RecordSeries> RecordSeriesOf(const CChamberDoc& d) {
  auto channels = [](const auto& arrays) {
    std::vector<const SampleArray*> out;
    for (const auto& a : arrays) out.push_back(&a);
    return out;
  };
  return {
      {"recordTime", false, {&d.recordTime}},
      {"recordTemp", true, channels(d.recordTemp)},
      {"recordHumidity", true, channels(d.recordHumidity)},
      {"recordVibController", false, {&d.recordVibController}},
      {"recordVibRms", true, channels(d.recordVibRms)},
      {"recordFatigueRate", true, channels(d.recordFatigueRate)},
  };
}

json RecordFieldsToJson(const CChamberDoc& d) {
  json j = json::object();
  // The count is clamped to 0..kMaxSamples, the same count RecordsToJson uses for every array.
  j["recordCount"] = std::clamp(d.recordCount, 0, kMaxSamples);
  j["elapsedMinutes"] = JsonFloat(d.elapsedMinutes);
  j["currentSegment"] = d.currentSegment;
  j["runStartTime"] = d.runStartTime;
  j["stopText"] = Utf8(d.stopText);
  j["lastTickText"] = Utf8(d.lastTickText);
  return j;
}

// Each series holds exactly the clamped record count, without the padding that the file carries up
// to capacity. Per-channel series become an array of arrays, one per channel.
json RecordsToJson(const CChamberDoc& d) {
  const int count = std::clamp(d.recordCount, 0, kMaxSamples);
  json j = RecordFieldsToJson(d);
  for (const RecordSeries& r : RecordSeriesOf(d)) {
    if (!r.perChannel) {
      j[r.name] = Values(r.series[0]->data(), count);
      continue;
    }
    json out = json::array();
    for (const SampleArray* a : r.series) out.push_back(Values(a->data(), count));
    j[r.name] = std::move(out);
  }
  return j;
}

}  // namespace kelvora::chamber
