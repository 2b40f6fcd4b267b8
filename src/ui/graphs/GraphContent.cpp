/*
 * Turns a chamber document and one window's settings into axis titles and a list of traces to
 * draw. ComputeCurves fills a GraphCurves with what the kind needs beyond the document's arrays:
 * tolerance bands, fatigue curves, block axes or block curves. TracesFor then builds traces whose
 * x and y spans point into the document and into that GraphCurves. Both must therefore outlive the
 * traces, and ComputeCurves must run first for the same kind. Each kind's switch case picks its
 * set point, process, channel and limit traces.
 */
#include "ui/graphs/GraphContent.h"

#include <algorithm>
#include <cmath>

#include "chamber/ChamberDoc.h"
#include "platform/Text.h"

namespace kelvora::ui {
namespace {

using config::Quantity;
using chamber::CChamberDoc;

// A limit whose magnitude is this or more draws no line, so 150 is drawn and 9999.9 is not.
constexpr float kNoLimit = 9999.9f;

// When the channel's label gives empty text, the generic name and the one-based channel number are
// used instead: vibration channel 2 with no label becomes "Vibration 3".
template <std::size_t N, std::size_t L>
std::string ChannelName(const std::array<std::array<char, L>, N>& labels, int channel,
                        const char* fallback) {
  std::string name = chamber::FixedText(labels[channel]);
  if (name.empty()) name = platform::FormatC("%s %d", fallback, channel + 1);
  return name;
}

// Clamped to 0..kMaxSamples so that a negative or oversized count never builds a span longer than
// the record arrays.
int RecordCount(const CChamberDoc& doc) { return std::clamp(doc.recordCount, 0, chamber::kMaxSamples); }

// The channels the settings select and the document uses, each with its Y values
// (nothing: left out) against `x`.
template <typename InUse, typename Labels, typename ValuesOf>
void AddChannels(std::vector<GraphTrace>& traces, const GraphSettings& settings, const GraphEnvironment& env,
                 const InUse& inUse, const Labels& labels, const char* fallback, std::span<const float> x,
                 ValuesOf valuesOf) {
  // A channel is drawn only when the settings select it and the document marks it in use; channel
  // c takes the c-th variable line colour.
  for (std::size_t c = 0; c < inUse.size(); ++c) {
    if (!settings.channels[c] || !inUse[c]) continue;
    const std::span<const float> y = valuesOf(static_cast<int>(c));
    if (y.empty()) continue;
    GraphTrace trace;
    trace.name = ChannelName(labels, static_cast<int>(c), fallback);
    trace.colorIndex = env.colors.variableLines[c];
    // Both spans are cut to the shorter length so the points pair up: 100 times against 80 values
    // gives 80 points.
    trace.x = x.first(std::min(x.size(), y.size()));
    trace.y = y.first(trace.x.size());
    traces.push_back(std::move(trace));
  }
}

// Record channels share the record time axis, and each channel's row is cut to the same clamped
// record count.
template <typename Records>
void AddRecordChannels(std::vector<GraphTrace>& traces, const CChamberDoc& doc, const GraphSettings& settings,
                       const GraphEnvironment& env, const Records& records, const auto& inUse, const auto& labels,
                       const char* fallback) {
  const auto n = static_cast<std::size_t>(RecordCount(doc));
  AddChannels(traces, settings, env, inUse, labels, fallback, std::span<const float>(doc.recordTime.data(), n),
              [&](int c) { return std::span<const float>(records[static_cast<std::size_t>(c)].data(), n); });
}

// Like channel traces, x and y are cut to the shorter of the two.
void AddTrace(std::vector<GraphTrace>& traces, std::string name, int colorIndex, std::span<const float> x,
              std::span<const float> y) {
  GraphTrace trace;
  trace.name = std::move(name);
  trace.colorIndex = colorIndex;
  trace.x = x.first(std::min(x.size(), y.size()));
  trace.y = y.first(trace.x.size());
  traces.push_back(std::move(trace));
}

// The set-point profile's own time axis, with its count clamped in the same way as the record
// count.
std::span<const float> DemandTime(const CChamberDoc& doc) {
  return {doc.demand.time.data(), static_cast<std::size_t>(std::clamp(doc.demand.count, 0, chamber::kMaxSamples))};
}

void AddDemand(std::vector<GraphTrace>& traces, const CChamberDoc& doc, const char* name,
               const chamber::SampleArray& values, const GraphEnvironment& env) {
  const std::span<const float> t = DemandTime(doc);
  // The values are viewed at the demand count's length, so set points pair index by index with
  // DemandTime.
  AddTrace(traces, name, env.colors.demandLine, t, std::span<const float>(values.data(), t.size()));
}

void AddLimit(std::vector<GraphTrace>& traces, const char* name, const float& limit,
              const GraphEnvironment& env) {
  // Written as a negated comparison so that a NaN limit is skipped as well.
  if (!(std::fabs(limit) < kNoLimit)) return;
  GraphTrace trace;
  trace.name = name;
  trace.colorIndex = env.colors.abortLines;
  // The single y value points at the document's own limit field, so the document must outlive the
  // trace; x stays empty because the line spans the whole X range.
  trace.y = std::span<const float>(&limit, 1);
  trace.limitLine = true;
  traces.push_back(std::move(trace));
}

// The view stays valid only while the vector is neither resized nor destroyed.
std::span<const float> Whole(const std::vector<float>& v) { return {v.data(), v.size()}; }

}  // namespace

// The result is, in order, the title, X axis, Y axis, X unit and Y unit; unit names come from the
// environment's unit factors.
GraphTitles TitlesFor(const GraphSettings& settings, const GraphEnvironment& env) {
  const char* minutes = "Time (minutes)";
  const char* ms = "Time (ms)";
  auto unit = [&](Quantity q) { return env.units.Name(q); };
  auto titled = [](const char* format, const std::string& u) { return platform::FormatC(format, u.c_str()); };
  switch (settings.kind) {
    case kHumidityGraph:
      return {platform::FormatC("%s vs. Time", env.humidityName.c_str()), minutes,
              platform::FormatC("%s (%s)", env.humidityName.c_str(), unit(Quantity::Humidity).c_str()), "min",
              unit(Quantity::Humidity)};
    case kVibrationGraph: {
      // The link's own unit text is used only for vendor 3 or 4 and only when that text is not
      // empty; otherwise the acceleration unit with RMS is shown.
      const bool linkUnit = (env.vendor == 3 || env.vendor == 4) && !env.vibrationLinkUnit.empty();
      std::string y = linkUnit ? titled("Vibration (%s)", env.vibrationLinkUnit)
                               : titled("Vibration (%s RMS)", unit(Quantity::Acceleration));
      return {"Vibration vs. Time", minutes, std::move(y), "min",
              linkUnit ? env.vibrationLinkUnit : unit(Quantity::Acceleration)};
    }
    case kFatigueGraph: return {"Accumulated Fatigue", minutes, "Fatigue", "min", "fatigue"};
    case kSigmaGraph: return {"Sigma Profile", "Sigma Level", "Counts", "sigma", "counts"};
    case kSpectrumGraph:
      return {"Spectral Density", "Frequency (Hz)", titled("Spectral Density (%s)", unit(Quantity::SpectralDensity)),
              "Hz", unit(Quantity::SpectralDensity)};
    case kWaveformGraph:
      return {"Vibration Waveform", ms, titled("Acceleration (%s)", unit(Quantity::Acceleration)), "ms",
              unit(Quantity::Acceleration)};
    case kVelocityGraph:
      return {"Velocity Waveform", ms, titled("Velocity (%s)", unit(Quantity::Velocity)), "ms",
              unit(Quantity::Velocity)};
    case kDisplacementGraph:
      return {"Displacement Waveform", ms, titled("Displacement (%s)", unit(Quantity::Displacement)), "ms",
              unit(Quantity::Displacement)};
    case kTemperatureGraph:
    // Unknown kinds get the temperature titles, as they do in TracesFor.
    default:
      return {"Temperature vs. Time", minutes, titled("Temperature (%s)", unit(Quantity::Temperature)), "min",
              unit(Quantity::Temperature)};
  }
}

// Only the members the current kind needs are rewritten; the others keep whatever an earlier call
// left in them.
void ComputeCurves(const CChamberDoc& doc, const GraphSettings& settings, GraphCurves& curves) {
  switch (settings.kind) {
    case kTemperatureGraph: {
      // Cleared first so that with tolerance off the bands are empty, which TracesFor checks
      // before drawing them.
      curves.toleranceHigh.clear();
      curves.toleranceLow.clear();
      if (!settings.tolerance) break;
      // Each set-point sample ± the deviation of the segment it belongs to; no set
      // point (off) or no deviation there: no tolerance either.
      const std::size_t n = DemandTime(doc).size();
      curves.toleranceHigh.resize(n);
      curves.toleranceLow.resize(n);
      for (std::size_t j = 0; j < n; ++j) {
        const float sp = doc.demand.temperature[j];
        const float dev = doc.demand.deviation[j];
        // Set point 25 with deviation 2 gives 27 and 23 when neither value is off; a negative or
        // non-finite deviation puts the off marker in both bands at that sample.
        const bool none = chamber::IsOff(sp) || chamber::IsOff(dev) || !std::isfinite(dev) || dev < 0.0f;
        curves.toleranceHigh[j] = none ? chamber::kOffMarker : sp + dev;
        curves.toleranceLow[j] = none ? chamber::kOffMarker : sp - dev;
      }
      break;
    }
    case kFatigueGraph:
      for (int c = 0; c < chamber::kVibChannels; ++c) {
        // A channel not in use gets an empty curve, which AddChannels then leaves out.
        curves.fatigue[static_cast<std::size_t>(c)] =
            doc.vibInUse[static_cast<std::size_t>(c)] ? chamber::AccumulatedFatigueCurve(doc, c) : std::vector<float>{};
      }
      break;
    case kSigmaGraph:
    case kVelocityGraph:
    case kDisplacementGraph:
      chamber::ComputeBlockCurves(doc, curves.blocks);
      break;
    // These kinds read only blocks.frequency or blocks.timeMs; their Y values are the document's
    // own arrays.
    case kSpectrumGraph:
    case kWaveformGraph:
      chamber::ComputeBlockAxes(doc, curves.blocks);
      break;
    default:
      break;
  }
}

std::vector<GraphTrace> TracesFor(const CChamberDoc& doc, const GraphSettings& settings,
                                  const GraphEnvironment& env, const GraphCurves& curves) {
  std::vector<GraphTrace> traces;
  const chamber::BlockCurves& blocks = curves.blocks;
  // Shared by every vibration kind: channels are chosen by vibInUse and named from vibLabels or
  // "Vibration n", against the X axis and values passed in.
  auto vibChannels = [&](std::span<const float> x, auto valuesOf) {
    AddChannels(traces, settings, env, doc.vibInUse, doc.vibLabels, "Vibration", x, valuesOf);
  };
  switch (settings.kind) {
    case kHumidityGraph:
      if (settings.setPoint) AddDemand(traces, doc, "Humidity Setpoint", doc.demand.humidity, env);
      AddRecordChannels(traces, doc, settings, env, doc.recordHumidity, doc.humidityInUse, doc.humidityLabels,
                        "Humidity");
      if (settings.abort) AddLimit(traces, "Humidity High Limit", doc.humidityHighLimit, env);
      break;
    case kVibrationGraph:
      if (settings.setPoint) AddDemand(traces, doc, "Vibration Setpoint", doc.demand.vibration, env);
      if (settings.processVariable) {
        // The process variable uses the record time and the same clamped record count as the
        // channels.
        const auto n = static_cast<std::size_t>(RecordCount(doc));
        AddTrace(traces, "Process Var", env.colors.controlLine, std::span<const float>(doc.recordTime.data(), n),
                 std::span<const float>(doc.recordVibController.data(), n));
      }
      AddRecordChannels(traces, doc, settings, env, doc.recordVibRms, doc.vibInUse, doc.vibLabels, "Vibration");
      if (settings.abort) AddLimit(traces, "Vibration High Limit", doc.vibHighLimit, env);
      break;
    case kFatigueGraph:
      vibChannels(std::span<const float>(doc.recordTime.data(), static_cast<std::size_t>(RecordCount(doc))),
                  [&](int c) { return Whole(curves.fatigue[static_cast<std::size_t>(c)]); });
      break;
    case kSigmaGraph:
      vibChannels(Whole(blocks.sigmaAxis), [&](int c) { return Whole(blocks.sigma[static_cast<std::size_t>(c)]); });
      break;
    case kSpectrumGraph:
      vibChannels(Whole(blocks.frequency), [&](int c) {
        // As many spectrum values are read as the frequency axis has points, so the axis length
        // bounds the Y values.
        return std::span<const float>(doc.spectrum[static_cast<std::size_t>(c)].data(), blocks.frequency.size());
      });
      break;
    case kWaveformGraph:
      vibChannels(Whole(blocks.timeMs), [&](int c) {
        return std::span<const float>(doc.vibBlock[static_cast<std::size_t>(c)].data(), blocks.timeMs.size());
      });
      break;
    case kVelocityGraph:
      vibChannels(Whole(blocks.timeMs), [&](int c) { return Whole(blocks.velocity[static_cast<std::size_t>(c)]); });
      break;
    case kDisplacementGraph:
      vibChannels(Whole(blocks.timeMs),
                  [&](int c) { return Whole(blocks.displacement[static_cast<std::size_t>(c)]); });
      break;
    case kTemperatureGraph:
    default:
      if (settings.setPoint) AddDemand(traces, doc, "Temperature Setpoint", doc.demand.temperature, env);
      // The bands are drawn only when ComputeCurves has filled them; both use the demand time
      // axis.
      if (settings.tolerance && !curves.toleranceHigh.empty()) {
        AddTrace(traces, "Tolerance High", env.colors.toleranceLines, DemandTime(doc), Whole(curves.toleranceHigh));
        AddTrace(traces, "Tolerance Low", env.colors.toleranceLines, DemandTime(doc), Whole(curves.toleranceLow));
      }
      AddRecordChannels(traces, doc, settings, env, doc.recordTemp, doc.tempInUse, doc.tempLabels, "Temperature");
      if (settings.abort) {
        AddLimit(traces, "Temperature High Limit", doc.tempHighLimit, env);
        AddLimit(traces, "Temperature Low Limit", doc.tempLowLimit, env);
      }
      break;
  }
  return traces;
}

// Example: a 90-minute profile whose last record is at 95.5 gives 95.5; a result below 1, infinite
// or NaN gives 1.
double DocumentMinutes(const CChamberDoc& doc) {
  double minutes = doc.totalMinutes;
  // With no records, only the profile length counts.
  if (doc.recordCount > 0) {
    minutes = std::max(minutes, static_cast<double>(doc.recordTime[doc.recordCount - 1]));
  }
  return std::isfinite(minutes) && minutes >= 1.0 ? minutes : 1.0;
}

}  // namespace kelvora::ui
