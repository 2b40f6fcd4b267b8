#include "ui/graphs/GraphContent.h"

#include <algorithm>
#include <cmath>

#include "chamber/ChamberDoc.h"
#include "platform/Text.h"

namespace kelvora::ui {
namespace {

using chamber::CChamberDoc;

constexpr float kNoLimit = 9999.9f;

template <std::size_t N, std::size_t L>
std::string ChannelName(const std::array<std::array<char, L>, N>& labels, int channel,
                        const char* fallback) {
  std::string name = chamber::FixedText(labels[channel]);
  if (name.empty()) name = platform::FormatC("%s %d", fallback, channel + 1);
  return name;
}

template <typename Records, typename InUse, typename Labels>
void AddChannels(std::vector<GraphTrace>& traces, const CChamberDoc& doc,
                 const GraphSettings& settings, const GraphEnvironment& env,
                 const Records& records, const InUse* inUse, const Labels& labels,
                 const char* fallback) {
  const int n = std::clamp(doc.recordCount, 0, chamber::kMaxSamples);
  for (std::size_t c = 0; c < records.size(); ++c) {
    if (!settings.channels[c]) continue;
    if (inUse && !(*inUse)[c]) continue;
    GraphTrace trace;
    trace.name = ChannelName(labels, static_cast<int>(c), fallback);
    trace.colorIndex = env.colors.variableLines[c];
    trace.x = std::span<const float>(doc.recordTime.data(), n);
    trace.y = std::span<const float>(records[c].data(), n);
    traces.push_back(std::move(trace));
  }
}

void AddDemand(std::vector<GraphTrace>& traces, const CChamberDoc& doc, const char* name,
               const chamber::SampleArray& values, const GraphEnvironment& env) {
  GraphTrace trace;
  trace.name = name;
  trace.colorIndex = env.colors.demandLine;
  const int n = std::clamp(doc.demand.count, 0, chamber::kMaxSamples);
  trace.x = std::span<const float>(doc.demand.time.data(), n);
  trace.y = std::span<const float>(values.data(), n);
  traces.push_back(std::move(trace));
}

void AddLimit(std::vector<GraphTrace>& traces, const char* name, const float& limit,
              const GraphEnvironment& env) {
  if (!(std::fabs(limit) < kNoLimit)) return;
  GraphTrace trace;
  trace.name = name;
  trace.colorIndex = env.colors.abortLines;
  trace.y = std::span<const float>(&limit, 1);
  trace.limitLine = true;
  traces.push_back(std::move(trace));
}

}  // namespace

GraphTitles TitlesFor(const GraphSettings& settings, const GraphEnvironment& env) {
  using app::Quantity;
  const char* minutes = "Time (minutes)";
  switch (settings.kind) {
    case kHumidityGraph:
      return {platform::FormatC("%s vs. Time", env.humidityName.c_str()), minutes,
              platform::FormatC("%s (%s)", env.humidityName.c_str(),
                                env.units.Name(Quantity::Humidity).c_str())};
    case kVibrationGraph: {
      const bool linkUnit = (env.vendor == 3 || env.vendor == 4) && !env.vibrationLinkUnit.empty();
      std::string y = linkUnit
          ? platform::FormatC("Vibration (%s)", env.vibrationLinkUnit.c_str())
          : platform::FormatC("Vibration (%s RMS)", env.units.Name(Quantity::Acceleration).c_str());
      return {"Vibration vs. Time", minutes, std::move(y)};
    }
    case kTemperatureGraph:
    default:
      return {"Temperature vs. Time", minutes,
              platform::FormatC("Temperature (%s)", env.units.Name(Quantity::Temperature).c_str())};
  }
}

std::vector<GraphTrace> TracesFor(const CChamberDoc& doc, const GraphSettings& settings,
                                  const GraphEnvironment& env) {
  std::vector<GraphTrace> traces;
  switch (settings.kind) {
    case kHumidityGraph:
      if (settings.setPoint) AddDemand(traces, doc, "Humidity Setpoint", doc.demand.humidity, env);
      AddChannels(traces, doc, settings, env, doc.recordHumidity, &doc.humidityInUse,
                  doc.humidityLabels, "Humidity");
      if (settings.abort) AddLimit(traces, "Humidity High Limit", doc.humidityHighLimit, env);
      break;
    case kVibrationGraph:
      if (settings.setPoint) AddDemand(traces, doc, "Vibration Setpoint", doc.demand.vibration, env);
      if (settings.processVariable) {
        GraphTrace pv;
        pv.name = "Process Var";
        pv.colorIndex = env.colors.controlLine;
        const int n = std::clamp(doc.recordCount, 0, chamber::kMaxSamples);
        pv.x = std::span<const float>(doc.recordTime.data(), n);
        pv.y = std::span<const float>(doc.recordVibController.data(), n);
        traces.push_back(std::move(pv));
      }
      AddChannels(traces, doc, settings, env, doc.recordVibRms, &doc.vibInUse, doc.vibLabels,
                  "Vibration");
      if (settings.abort) AddLimit(traces, "Vibration High Limit", doc.vibHighLimit, env);
      break;
    case kTemperatureGraph:
    default:
      if (settings.setPoint) {
        AddDemand(traces, doc, "Temperature Setpoint", doc.demand.temperature, env);
      }
      AddChannels(traces, doc, settings, env, doc.recordTemp, &doc.tempInUse, doc.tempLabels,
                  "Temperature");
      if (settings.abort) {
        AddLimit(traces, "Temperature High Limit", doc.tempHighLimit, env);
        AddLimit(traces, "Temperature Low Limit", doc.tempLowLimit, env);
      }
      break;
  }
  return traces;
}

double DocumentMinutes(const CChamberDoc& doc) {
  double minutes = doc.totalMinutes;
  if (doc.recordCount > 0) {
    minutes = std::max(minutes, static_cast<double>(doc.recordTime[doc.recordCount - 1]));
  }
  return std::isfinite(minutes) && minutes >= 1.0 ? minutes : 1.0;
}

}  // namespace kelvora::ui
