#pragma once
// One graph window's settings: which data, which traces, which axes.
#include <array>
#include <string>

#include "config/Settings.h"
#include "config/Units.h"

namespace kelvora::platform { class MachineStore; }

namespace kelvora::ui {

class ChartErrorReport;

enum GraphKind : int {
  kTemperatureGraph = 700,
  kHumidityGraph = 701,
  kVibrationGraph = 702,
  kFatigueGraph = 703,
  kSigmaGraph = 704,
  kSpectrumGraph = 705,
  kWaveformGraph = 706,
  kVelocityGraph = 707,
  kDisplacementGraph = 708,
};

constexpr bool IsGraphKind(int kind) { return kind >= kTemperatureGraph && kind <= kDisplacementGraph; }
// Kinds drawn against the run time in minutes (the others show the last block or spectrum).
constexpr bool IsTimeGraph(int kind) { return kind >= kTemperatureGraph && kind <= kFatigueGraph; }

struct GraphSettings {
  int kind = kTemperatureGraph;
  bool dataAtBottom = false;
  bool blackAndWhite = false;
  bool setPoint = true;
  bool processVariable = true;
  bool abort = false;
  bool tolerance = false;
  std::array<bool, 16> channels{true, true, true, true, true, true, true, true,
                                true, true, true, true, true, true, true, true};
  bool logX = false;
  bool logY = false;
  // Axis limits; a linear axis whose maximum is not above its minimum follows the data.
  double xMinimum = 0.0, xMaximum = 0.0;
  double yMinimum = 0.0, yMaximum = 0.0;
  std::array<std::string, 3> legend;
};

// What the graphs read from outside the document: units, colours and the edition.
struct GraphEnvironment {
  config::UnitFactors units;
  config::GraphColors colors;
  int vendor = 0;                       // editions 3 and 4 show the vibration link's unit
  std::string humidityName = "Humidity";
  std::string vibrationLinkUnit;        // the vibration application's unit text
  // Where the data strip's fields are kept per graph kind; none: the first choice, not kept.
  const platform::MachineStore* machine = nullptr;
  // Where the chart engine's errors are shown; none: they are only logged.
  ChartErrorReport* chartErrors = nullptr;
};

// The environment from the start-up settings (the humidity loop's label names the
// humidity quantity).
inline GraphEnvironment GraphEnvironmentFrom(const config::GlobalSettings& settings) {
  GraphEnvironment env;
  env.units = settings.units;
  env.colors = settings.graphColors;
  env.vendor = settings.vendor;
  if (!settings.loopLabels[3].empty()) env.humidityName = settings.loopLabels[3];
  return env;
}

}  // namespace kelvora::ui
