#pragma once
// What the data exports read from a chamber document, gathered once: the channels in use
// of each kind, the set points at a record's time, the accumulated fatigue per record,
// and the time and frequency columns of the latest waveform and spectrum.
#include <functional>
#include <string>
#include <vector>

namespace kelvora::chamber {
class CChamberDoc;
struct DemandCurve;
}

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

// Told how far a long export has come (0 to 1); called now and then, on the exporting thread.
using ExportProgress = std::function<void(double fraction)>;

// Writes an export's bytes over `path` the safe way; on failure tells the operator
// "Unable to open output file" (caption "File access error") through the document.
bool WriteExportFile(const chamber::CChamberDoc& doc, const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace kelvora::output
