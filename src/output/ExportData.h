#pragma once
// What the data exports read from a chamber document, gathered once: the channels in use
// of each kind, the set points at a record's time, the accumulated fatigue per record,
// and the time and frequency columns of the latest waveform and spectrum.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvora::chamber {
class CChamberDoc;
struct DemandCurve;
}
namespace kelvora::platform { class Prompt; }

namespace kelvora::output {

// Channel indexes (from 0) whose in-use flag is set, in channel order.
struct ExportChannels {
  std::vector<int> temperature;
  std::vector<int> humidity;
  std::vector<int> vibration;
};
ExportChannels ChannelsInUse(const chamber::CChamberDoc& doc);

enum class DemandQuantity { Temperature, Humidity, Vibration };

// The set point at time `minutes`, interpolated in the demand curve: with i the first
// point from the second on whose time lies above `minutes`, d[i-1] moved toward d[i] in
// proportion (d[i-1] when the two times are equal); 0 when no point lies above it or the
// curve has fewer than two points.
double DemandAt(const chamber::DemandCurve& demand, DemandQuantity quantity, double minutes);

// Records the document holds (0..32767).
int RecordCount(const chamber::CChamberDoc& doc);
// Samples of the latest waveform (W) and lines of the latest spectrum (F).
int WaveformLength(const chamber::CChamberDoc& doc);
int SpectrumLength(const chamber::CChamberDoc& doc);
// The waveform's sample times in milliseconds, as its graph shows them.
std::vector<double> WaveformTimes(const chamber::CChamberDoc& doc);
// The spectrum's line frequencies in Hz, as the analysis computes them.
std::vector<double> SpectrumFrequencies(const chamber::CChamberDoc& doc);

// The test's start as "%H:%M:%S" in local time.
std::string StartTimeText(const chamber::CChamberDoc& doc);

// Told how far a long export has come (0 to 1), now and then, on the exporting thread;
// returns false to stop the export. The last call, with 1, comes before the file is
// written: stopping there still leaves the target as it was.
using ExportProgress = std::function<bool(double fraction)>;

// An export's bytes; nothing when the progress callback stopped it.
using ExportBytes = std::optional<std::vector<std::uint8_t>>;

enum class ExportStatus { Written, Cancelled, Failed };
struct ExportOutcome {
  ExportStatus status = ExportStatus::Written;
  std::string error;   // why it failed, naming the file
};

// Writes built bytes over `path` the safe way (a temporary file beside it, renamed over
// it), telling no one: the caller reports. A cancelled or failed export leaves any older
// file untouched and no temporary file behind.
ExportOutcome WriteExportBytes(const ExportBytes& bytes, const std::string& path, const ExportProgress& progress);

// Logs a failed export and tells the operator "Unable to open output file" (caption
// "File access error"); only logs without a prompt.
void ReportExportFailure(platform::Prompt* prompt, const std::string& path, const std::string& error);

// The outcome as a yes/no for the callers that report nothing else: a failure is
// reported through the document's prompt.
bool ReportedExport(const chamber::CChamberDoc& doc, const std::string& path, const ExportOutcome& outcome);

}  // namespace kelvora::output
