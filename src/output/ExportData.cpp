/*
 * Gathers what the data exports read from a chamber document and writes their finished bytes. The
 * channel lists, clamped counts and time and frequency columns are read-only views of the
 * document, and DemandAt interpolates the demand curve linearly. An export builds all its bytes
 * first. WriteExportBytes then asks the progress callback one last time with 1.0 before it
 * replaces the file. ReportedExport turns the outcome into a bool and logs and prompts only when
 * the write failed.
 */
#include "output/ExportData.h"

#include <algorithm>
#include <ctime>

#include "analysis/Axes.h"
#include "chamber/ChamberDoc.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/Prompt.h"

namespace kelvora::output {

// Indexes are pushed in ascending order, so each list matches the column order the exports write.
ExportChannels ChannelsInUse(const chamber::CChamberDoc& doc) {
  ExportChannels channels;
  for (int c = 0; c < chamber::kTempChannels; ++c) {
    if (doc.tempInUse[static_cast<std::size_t>(c)]) channels.temperature.push_back(c);
  }
  for (int c = 0; c < chamber::kHumidityChannels; ++c) {
    if (doc.humidityInUse[static_cast<std::size_t>(c)]) channels.humidity.push_back(c);
  }
  for (int c = 0; c < chamber::kVibChannels; ++c) {
    if (doc.vibInUse[static_cast<std::size_t>(c)]) channels.vibration.push_back(c);
  }
  return channels;
}

double DemandAt(const chamber::DemandCurve& demand, DemandQuantity quantity, double minutes) {
  const chamber::SampleArray& values = quantity == DemandQuantity::Temperature ? demand.temperature
                                       : quantity == DemandQuantity::Humidity  ? demand.humidity
                                                                               : demand.vibration;
  // Capping the count at kMaxSamples keeps the loop inside the sample arrays; fewer than two
  // points leave no segment to interpolate.
  const int n = std::min(demand.count, chamber::kMaxSamples);
  if (n < 2) return 0.0;
  for (int i = 1; i < n; ++i) {
    const double t1 = demand.time[i];
    // Example: times 0, 10, 20 and values 20, 40, 40 at minutes 5 stop at i = 1 and give 20 + 20 *
    // 5 / 10 = 30. At minutes 10 the first point is skipped, i = 2 gives 40. At minutes 25 no
    // point lies above, so the result is 0.
    if (t1 <= minutes) continue;
    const double t0 = demand.time[i - 1];
    const double d0 = values[i - 1];
    // Equal times would divide by zero, so the earlier value is taken.
    if (t1 == t0) return d0;
    return d0 + (values[i] - d0) * (minutes - t0) / (t1 - t0);
  }
  // At or beyond the last point's time the result is 0, not the last value.
  return 0.0;
}

// A negative count in the document reads as 0 records.
int RecordCount(const chamber::CChamberDoc& doc) { return std::clamp(doc.recordCount, 0, chamber::kMaxSamples); }

int WaveformLength(const chamber::CChamberDoc& doc) {
  return std::clamp(doc.blockLength, 0, chamber::kMaxBlockLength);
}

int SpectrumLength(const chamber::CChamberDoc& doc) {
  return std::clamp(doc.spectrumLength, 0, chamber::kMaxSpectrumLength);
}

std::vector<double> WaveformTimes(const chamber::CChamberDoc& doc) {
  const int w = WaveformLength(doc);
  // A rate of zero or less would divide by zero, so 1 is used and times run 0, 1000, 2000 ms. At
  // 2000 Hz, sample 3 lies at 3 * 1000 / 2000 = 1.5 ms.
  const double rate = doc.sampleRate > 0.0f ? doc.sampleRate : 1.0;
  std::vector<double> times(static_cast<std::size_t>(w));
  for (int i = 0; i < w; ++i) times[static_cast<std::size_t>(i)] = i * 1000.0 / rate;
  return times;
}

std::vector<double> SpectrumFrequencies(const chamber::CChamberDoc& doc) {
  std::vector<float> axis(static_cast<std::size_t>(SpectrumLength(doc)));
  // The axis is built only when there are lines, with the same fallback rate of 1 as the waveform
  // times.
  if (!axis.empty()) analysis::BuildFrequencyAxis(axis, doc.sampleRate > 0.0f ? doc.sampleRate : 1.0);
  return std::vector<double>(axis.begin(), axis.end());
}

std::string StartTimeText(const chamber::CChamberDoc& doc) {
  const std::time_t start = static_cast<std::time_t>(doc.runStartTime);
  std::tm local{};
  char text[16] = "";
  // If localtime_r fails the buffer stays empty and an empty string is returned; 16 bytes hold the
  // eight characters of HH:MM:SS and the terminator.
  if (localtime_r(&start, &local)) std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

ExportOutcome WriteExportBytes(const ExportBytes& bytes, const std::string& path, const ExportProgress& progress) {
  // Missing bytes mean the build was stopped. The final call at 1.0 is the last chance to stop
  // before the target file is touched.
  if (!bytes || (progress && !progress(1.0))) return {ExportStatus::Cancelled, {}};
  ExportOutcome outcome;
  // The outcome starts as Written with no error; only a failed atomic write changes the status and
  // fills the error.
  if (!platform::WriteFileAtomically(path, *bytes, &outcome.error)) outcome.status = ExportStatus::Failed;
  return outcome;
}

void ReportExportFailure(platform::Prompt* prompt, const std::string& path, const std::string& error) {
  platform::LogWarning("export failed: " + path + ": " + error);
  if (prompt) prompt->Show("Unable to open output file", "File access error", platform::Buttons::Ok, platform::Icon::None, true);
}

bool ReportedExport(const chamber::CChamberDoc& doc, const std::string& path, const ExportOutcome& outcome) {
  // A cancelled export returns false without logging or prompting.
  if (outcome.status == ExportStatus::Failed) ReportExportFailure(doc.context().prompt, path, outcome.error);
  return outcome.status == ExportStatus::Written;
}

}  // namespace kelvora::output
