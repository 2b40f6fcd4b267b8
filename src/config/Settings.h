#pragma once
// Process-wide settings read once at start-up: the folders, the units and the
// [System Parameters]-style keys the application core owns. Every other module reads
// its own chamber.ini keys when it needs them, through ChamberIni().
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/Units.h"
#include "platform/IniFile.h"

namespace kelvora::platform { class MachineStore; }

namespace kelvora::config {

// Folders end with "/" (the Windows program's "\").
struct Folders {
  std::string program;   // where the logs go; created by the first log written there
  std::string data;
};

struct OutputScale {
  double slope = 0.1;   // volts per G RMS
  double offset = 0.0;
};

struct Calibration {
  std::array<double, 16> mvSensitivity{};   // "mV Sensitivity Ch%d", default 100
  std::array<int, 16> icp{};                // "ICP Ch%d", default 0
  std::array<double, 16> offset{};          // "Offset Ch%d", default 0
  std::array<double, 16> gain{};            // "Gain Ch%d", default 1
  std::array<double, 16> temperatureOffset{};
  std::array<double, 16> temperatureGain{};
  std::array<double, 16> outputOffset{};
  std::array<double, 16> outputGain{};
  double outputV1 = 0, outputV2 = 10, outputGRms1 = 0, outputGRms2 = 100;
  OutputScale outputScale;
};

struct GraphColors {
  int arrow = 6, background1 = 7, background2 = 7, border1 = 4, border2 = 4, mainGraph = 15,
      gridLines = 0, mainLegend = 2, demandLine = 10, controlLine = 9;
  std::array<int, 16> variableLines{2, 1, 5, 4, 14, 10, 17, 9, 9, 1, 5, 4, 14, 10, 17, 9};
  int toleranceLines = 14, abortLines = 12;
  std::array<int, 12> bottomDataFields{};
};

// Machine store subkey "Printer": page set-up handed to the graphs' printing. A value
// is present only with the right kind (and 4 bytes for the two margins).
struct PrinterSettings {
  std::optional<int> orientation;   // not applied when missing
  int graphBackground = 0;
  int plotBackground = 0;
  int border = 0;
  int aspect = 1;
  int style = 0;
  float left = 0.0f;
  float top = 0.0f;
};

struct GlobalSettings {
  int vendor = 0;                          // machine store "Vendor", 0..4
  std::string applicationName = "Kelvora";
  UnitChoices unitChoices;
  UnitFactors units;
  Calibration calibration;
  int graphUpdateMs = 1000;                // [Graph Time] "mS Update Time"
  std::string remoteControlFile;
  GraphColors graphColors;
  double temperatureRateLimit = 0, humidityRateLimit = 0, vibrationRateLimit = 0;
  double temperatureRateLimitRange = -299.9, temperatureRateLimitRangeValue = 0;
  double manualTemperatureRate = 0, manualHumidityRate = 0, manualVibrationRate = 0;
  std::array<std::string, 4> loopLabels{"Product", "Air", "Vibration", "Humidity"};
  bool remoteInput = false, remoteTestSelection = false;
  int eStopActive = 0, remoteStartStopActive = 0, remoteSelectActive = 0;
  double readingAveraging = 0;             // fraction (percent x 0.01)
  int dewOverride = 0;
  double dewOffset = 0;
  int dewPointsAhead = 5;
  int maximumRetries = 1;                  // a flag: 0 or 1
  std::optional<PrinterSettings> printer;  // nothing when the "Printer" subkey is missing
};

struct LoadResult {
  Folders folders;
  GlobalSettings settings;
  // Settings files that exist but could not be read, each with the reason and the file's
  // name. They are left as they are; the settings in force are the defaults.
  std::vector<std::string> unreadable;
};

// Finds the folders and reads every start-up setting in the stored order. The program
// folder (where the logs go) is "System File Path" when the store names one, else
// `stateFolder` (platform::StateFolder() in the programs). The data folder is "Data Path",
// else ~/Kelvora/, written back; `dataPathOverride` (--data-path) wins over the store.
LoadResult LoadGlobalSettings(const platform::MachineStore& machine,
                              const std::filesystem::path& stateFolder,
                              const std::string& dataPathOverride = {});

// Reads [System Calibration] (the start-up loader and the calibration pages).
void LoadCalibration(const platform::IniFile& ini, Calibration& calibration);

// The analog-output scale (volts per G RMS) through the two calibration points.
OutputScale DeriveOutputScale(double v1, double v2, double gRms1, double gRms2);

// The settings file, rebuilt from the data folder on every access.
inline platform::IniFile ChamberIni(const Folders& folders) {
  return platform::IniFile(folders.data + "chamber.ini");
}

}  // namespace kelvora::config
