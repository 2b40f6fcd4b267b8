/*
 * Builds the MAT export by appending variables to a MatFileWriter in a fixed order: texts and
 * scalars, the demand curve, the readings per kind, then units and labels. Each reading variable
 * holds one column per channel in use, given as spans over the document's arrays and copied out by
 * the writer. Progress is reported between the steps, and a false answer abandons the build with
 * no bytes.
 */
#include "output/MatExport.h"

#include <span>

#include "chamber/ChamberDoc.h"
#include "chamber/Recorder.h"
#include "output/ExportData.h"
#include "output/MatFile.h"
#include "platform/Text.h"

namespace kelvora::output {
namespace {

using Columns = std::vector<std::span<const float>>;

template <typename Arrays>
Columns ChannelColumns(const std::vector<int>& channels, const Arrays& arrays, int rows) {
  Columns columns;
  // Each column views the first `rows` values of the channel's array without copying, in the order
  // of `channels`.
  for (int c : channels) columns.emplace_back(arrays[static_cast<std::size_t>(c)].data(), static_cast<std::size_t>(rows));
  return columns;
}

template <typename Labels>
void LabelTexts(MatFileWriter& mat, const char* prefix, const std::vector<int>& channels, const Labels& labels) {
  // Numbered 1, 2, ... like the columns of the readings they name.
  for (std::size_t k = 0; k < channels.size(); ++k) {
    // Names count by position in the list, not by channel index. With temperature channels 0 and 3
    // in use, temperaturech1 and temperaturech2 hold the labels of channels 0 and 3.
    mat.Text(platform::FormatC("%s%d", prefix, static_cast<int>(k + 1)),
             chamber::FixedText(labels[static_cast<std::size_t>(channels[k])]));
  }
}

}  // namespace

ExportBytes BuildMatExport(const chamber::CChamberDoc& doc, const ExportProgress& progress) {
  // The readings, their fatigue history and the rest: a few steps of about equal weight.
  constexpr double kSteps = 4.0;
  int step = 0;
  // The step is incremented before dividing. The three calls below report 0.25, 0.5 and 0.75, and
  // WriteExportBytes later reports 1.0. Without a callback every step continues.
  auto stepDone = [&] { return !progress || progress(++step / kSteps); };
  const ExportChannels channels = ChannelsInUse(doc);
  const config::UnitFactors& units = doc.context().units;
  const int records = RecordCount(doc);
  // Clamped separately from the record count, so the demand columns can have a different number of
  // rows than the readings.
  const int demandCount = std::clamp(doc.demand.count, 0, chamber::kMaxSamples);
  auto demandColumn = [&](const chamber::SampleArray& a) {
    return Columns{std::span<const float>(a.data(), static_cast<std::size_t>(demandCount))};
  };

  MatFileWriter mat;
  mat.Scalar("frequency", doc.sampleRate);
  mat.Text("filename", doc.profilePath);
  mat.Text("stopcode", doc.stopText);
  mat.Text("datadirectory", doc.dataFolder);
  mat.Text("currenttime", doc.lastTickText);
  mat.SingleColumns("demandtemperature", demandCount, demandColumn(doc.demand.temperature));
  mat.SingleColumns("demandhumidity", demandCount, demandColumn(doc.demand.humidity));
  mat.SingleColumns("demandvibration", demandCount, demandColumn(doc.demand.vibration));
  mat.SingleColumns("demandtime", demandCount, demandColumn(doc.demand.time));
  mat.Text("starttime", StartTimeText(doc));
  mat.Scalar("runtime", doc.elapsedMinutes);
  // Stopping returns nothing, and the partly filled writer is discarded.
  if (!stepDone()) return std::nullopt;
  // The vibration variables, including fatigue, the waveform and psd, appear only when some
  // vibration channel is in use.
  if (!channels.vibration.empty()) {
    mat.SingleColumns("vibration", records, ChannelColumns(channels.vibration, doc.recordVibRms, records));
    std::vector<std::vector<float>> fatigue;
    // `fatigue` owns the histories that the spans below point into, so it must outlive the
    // SingleColumns call that copies them.
    for (int c : channels.vibration) fatigue.push_back(chamber::AccumulatedFatigueHistory(doc, c));
    mat.SingleColumns("fatigue", records, Columns(fatigue.begin(), fatigue.end()));
    const int w = WaveformLength(doc);
    // The waveform and the spectrum use their own lengths, not the record count.
    mat.SingleColumns("vibrationwaveform", w, ChannelColumns(channels.vibration, doc.vibBlock, w));
    const int f = SpectrumLength(doc);
    mat.SingleColumns("psd", f, ChannelColumns(channels.vibration, doc.spectrum, f));
  }
  if (!stepDone()) return std::nullopt;
  if (!channels.temperature.empty()) {
    mat.SingleColumns("temperature", records, ChannelColumns(channels.temperature, doc.recordTemp, records));
  }
  if (!stepDone()) return std::nullopt;
  if (!channels.humidity.empty()) {
    mat.SingleColumns("humidity", records, ChannelColumns(channels.humidity, doc.recordHumidity, records));
  }
  // Written whether or not any vibration channel is in use, as one column of `records` rows.
  mat.SingleColumns("vibrationfeedback", records,
                    Columns{std::span<const float>(doc.recordVibController.data(), static_cast<std::size_t>(records))});
  mat.Text("accelunit", units.Name(config::Quantity::Acceleration));
  mat.Scalar("accelscale", units.acceleration);
  mat.Text("tempunit", units.Name(config::Quantity::Temperature));
  mat.Scalar("tempscale", units.temperature);
  mat.Scalar("tempoffset", units.temperatureOffset);
  mat.Text("humidityunit", units.Name(config::Quantity::Humidity));
  mat.Scalar("humidityscale", units.humidity);
  mat.Text("densityunit", units.Name(config::Quantity::SpectralDensity));
  mat.Scalar("densityscale", units.spectralDensity);
  LabelTexts(mat, "temperaturech", channels.temperature, doc.tempLabels);
  LabelTexts(mat, "humiditych", channels.humidity, doc.humidityLabels);
  LabelTexts(mat, "vibrationch", channels.vibration, doc.vibLabels);
  return mat.Take();
}

ExportOutcome WriteMatExport(const chamber::CChamberDoc& doc, const std::string& path, const ExportProgress& progress) {
  // The same callback drives the build's steps and the final check before writing.
  return WriteExportBytes(BuildMatExport(doc, progress), path, progress);
}

bool ExportMat(const chamber::CChamberDoc& doc, const std::string& path) {
  // With no callback the build runs to the end and the bytes go straight to the file.
  return ReportedExport(doc, path, WriteMatExport(doc, path, {}));
}

}  // namespace kelvora::output
