/*
 * Builds the process-wide settings at start-up. LoadGlobalSettings first settles the program and
 * data folders from the machine store and an optional override, makes sure the data folder exists,
 * then opens chamber.ini there and fills GlobalSettings key by key, clamping or defaulting values
 * that fall outside their ranges. A store or settings file that cannot be read is recorded in
 * LoadResult.unreadable and the load carries on with defaults. Two reads write a value back: the
 * data path to the store and "Reading Averaging" to chamber.ini. LoadCalibration and
 * DeriveOutputScale are public so the calibration pages can reuse them.
 */
#include "config/Settings.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "config/GraphColorKeys.h"
#include "platform/Log.h"
#include "platform/MachineStore.h"
#include "platform/StandardFolders.h"
#include "platform/Text.h"

namespace kelvora::config {

namespace {

using platform::FormatC;
using platform::IniFile;
using platform::MachineStore;
using platform::ParseDoubleLikeAtof;
using platform::ParseIntLikeAtoi;

// The machine store's root stands for the program's machine key.
constexpr char kMachineKey[] = "";
// A stored name is cut to 255 characters, one less than this buffer.
constexpr std::size_t kApplicationNameBuffer = 256;
// Passed to GetString as the buffer size for each [Labels] "LoopN" value.
constexpr std::size_t kLoopLabelBuffer = 20;

constexpr char kSystemParameters[] = "System Parameters";

// Appends '/' unless the path already ends with one, so an empty folder becomes "/".
std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// "System File Path" when the store names one; otherwise the user's state folder, not
// written back, so nothing is ever written beside an installed executable and the default
// follows $XDG_STATE_HOME.
std::string FindProgramFolder(const MachineStore& machine, const std::filesystem::path& stateFolder) {
  // A blank stored value counts as absent and falls through to the state folder.
  if (auto stored = machine.GetString(kMachineKey, "System File Path"); stored && !stored->empty()) {
    return WithSlash(*stored);
  }
  return WithSlash(stateFolder.string());
}

// Order of precedence: the override, then the stored "Data Path", then a Kelvora folder under the
// home folder, which is written to the store.
std::string FindDataFolder(const MachineStore& machine, const std::string& dataPathOverride) {
  if (!dataPathOverride.empty()) {
    // For this process only: the store keeps what the installation uses.
    std::error_code ec;
    // When absolute() fails, the override is kept exactly as given, with a slash added.
    auto absolute = std::filesystem::absolute(dataPathOverride, ec);
    return WithSlash(ec ? dataPathOverride : absolute.string());
  }
  if (auto stored = machine.GetString(kMachineKey, "Data Path"); stored && !stored->empty()) {
    return WithSlash(*stored);
  }
  std::string folder = WithSlash(platform::HomeFolder().string()) + "Kelvora/";
  // Written back so later runs find the same folder; an override never reaches this line, so it is
  // never stored.
  machine.SetString(kMachineKey, "Data Path", folder);
  return folder;
}

// A folder that cannot be created is only logged; the load still runs and reads chamber.ini from
// that path.
void EnsureFolder(const std::string& folder) {
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    platform::LogError("cannot create the data folder " + folder + ": " + ec.message() +
                       "; settings will not be saved");
  }
}

std::optional<PrinterSettings> LoadPrinter(const MachineStore& machine) {
  constexpr char kKey[] = "Printer";
  // A missing subkey yields nullopt, so callers can tell "never set" apart from all-zero settings.
  if (!machine.KeyExists(kKey)) return std::nullopt;
  PrinterSettings p;
  auto number = [&](const char* name, int fallback) {
    auto value = machine.GetNumber(kKey, name);
    return value ? static_cast<int>(*value) : fallback;
  };
  // A margin is the raw bytes of a float; a value of any other size, or a missing value, reads as
  // 0.0.
  auto margin = [&](const char* name) {
    auto bytes = machine.GetBinary(kKey, name);
    float value = 0.0f;
    if (bytes && bytes->size() == sizeof value) std::memcpy(&value, bytes->data(), sizeof value);
    return value;
  };
  // Unlike the other fields, orientation gets no fallback and stays empty when the value is
  // missing.
  if (auto orientation = machine.GetNumber(kKey, "Orientation")) p.orientation = static_cast<int>(*orientation);
  p.graphBackground = number("GraphBackground", 0);
  p.plotBackground = number("PlotBackground", 0);
  p.border = number("Border", 0);
  p.aspect = number("Aspect", 1);
  p.style = number("Style", 0);
  p.left = margin("Left");
  p.top = margin("Top");
  return p;
}

// A manual-edit rate never exceeds the system's rate limit when there is one.
double LimitRate(double rate, double limit) { return (limit > 0 && limit < rate) ? limit : rate; }

// Active level of a remote input: 0 or 1, anything else counts as 0.
int ActiveLevel(const IniFile& ini, const char* key) {
  // "1" gives 1, while "2", "-1" or unreadable text give 0.
  const int level = ParseIntLikeAtoi(ini.GetString(kSystemParameters, key, "0"));
  return level == 1 ? 1 : 0;
}

}  // namespace

// Channels 1..16 are keyed by number and stored at index ch-1. The scale is derived last, from the
// four points just read, so outputScale always matches them.
void LoadCalibration(const IniFile& ini, Calibration& c) {
  constexpr char kSection[] = "System Calibration";
  for (int ch = 1; ch <= 16; ++ch) {
    const auto i = static_cast<std::size_t>(ch - 1);
    c.mvSensitivity[i] = ini.GetReal(kSection, FormatC("mV Sensitivity Ch%d", ch), "100");
    c.icp[i] = ini.GetInt(kSection, FormatC("ICP Ch%d", ch), 0);
    c.offset[i] = ini.GetReal(kSection, FormatC("Offset Ch%d", ch), "0");
    c.gain[i] = ini.GetReal(kSection, FormatC("Gain Ch%d", ch), "1");
    c.temperatureOffset[i] = ini.GetReal(kSection, FormatC("Temperature Offset Ch%d", ch), "0");
    c.temperatureGain[i] = ini.GetReal(kSection, FormatC("Temperature Gain Ch%d", ch), "1");
    c.outputOffset[i] = ini.GetReal(kSection, FormatC("Output Offset Ch%d", ch), "0");
    c.outputGain[i] = ini.GetReal(kSection, FormatC("Output Gain Ch%d", ch), "1");
  }
  c.outputV1 = ini.GetReal(kSection, "Output V 1", "0");
  c.outputV2 = ini.GetReal(kSection, "Output V 2", "10");
  c.outputGRms1 = ini.GetReal(kSection, "Output G RMS 1", "0");
  c.outputGRms2 = ini.GetReal(kSection, "Output G RMS 2", "100");
  c.outputScale = DeriveOutputScale(c.outputV1, c.outputV2, c.outputGRms1, c.outputGRms2);
}

OutputScale DeriveOutputScale(double v1, double v2, double gRms1, double gRms2) {
  OutputScale scale;
  // The isfinite test also rejects a slope that overflows or comes out NaN.
  if (!(gRms2 != gRms1) || !std::isfinite((v2 - v1) / (gRms2 - gRms1))) {
    // Two equal G RMS points define no line; an infinite slope would drive the output
    // to its rail, so the default scale stays.
    platform::LogWarning("[System Calibration] \"Output G RMS 1\" and \"Output G RMS 2\" are equal; "
                         "the analog output keeps its default scale");
    return scale;
  }
  // Defaults 0 V, 10 V, 0 G and 100 G give slope 10/100 = 0.1 and offset 0 - 0 x 0.1 = 0.
  scale.slope = (v2 - v1) / (gRms2 - gRms1);
  scale.offset = v1 - gRms1 * scale.slope;
  return scale;
}

LoadResult LoadGlobalSettings(const MachineStore& machine, const std::filesystem::path& stateFolder,
                              const std::string& dataPathOverride) {
  LoadResult result;
  GlobalSettings& s = result.settings;
  // The reason is recorded and reading goes on; lookups in an unreadable store fall back to the
  // defaults below.
  if (std::string why; !machine.Readable(&why)) result.unreadable.push_back(why);

  s.vendor = 0;
  // A stored Vendor above 4 leaves the value at 0.
  if (auto vendor = machine.GetNumber(kMachineKey, "Vendor"); vendor && *vendor <= 4) {
    s.vendor = static_cast<int>(*vendor);
  }
  if (auto name = machine.GetString(kMachineKey, "Application Name"); name && !name->empty()) {
    s.applicationName = name->substr(0, kApplicationNameBuffer - 1);
  }

  // The folders must be settled before ChamberIni, whose path comes from the data folder.
  // EnsureFolder runs before the file is opened.
  result.folders.program = FindProgramFolder(machine, stateFolder);
  result.folders.data = FindDataFolder(machine, dataPathOverride);
  EnsureFolder(result.folders.data);
  const IniFile ini = ChamberIni(result.folders);
  if (std::string why; !ini.Readable(&why)) result.unreadable.push_back(why);

  s.printer = LoadPrinter(machine);

  s.unitChoices = LoadUnits(ini);
  // The factors are recomputed from the choices just loaded, so the two never disagree.
  s.units = ComputeUnitFactors(s.unitChoices);

  LoadCalibration(ini, s.calibration);

  s.graphUpdateMs = ParseIntLikeAtoi(ini.GetString("Graph Time", "mS Update Time", "1000"));
  s.remoteControlFile = ini.GetString(kSystemParameters, "Remote Control File", "");

  s.graphColors = ReadGraphColors(ini);

  s.temperatureRateLimit = ini.GetReal(kSystemParameters, "Temperature Rate Limit", "0");
  s.humidityRateLimit = ini.GetReal(kSystemParameters, "Humidity Rate Limit", "0");
  s.vibrationRateLimit = ini.GetReal(kSystemParameters, "Vibration Rate Limit", "0");
  s.temperatureRateLimitRange = ini.GetReal(kSystemParameters, "Temperature Rate Limit Range", "-299.9");
  s.temperatureRateLimitRangeValue =
      ini.GetReal(kSystemParameters, "Temperature Rate Limit Range Value", "0");
  // The limits are read first because each manual-edit rate is clamped to its limit here.
  s.manualTemperatureRate =
      LimitRate(ini.GetReal("Manual Edit", "TemperatureRate", "0"), s.temperatureRateLimit);
  s.manualHumidityRate = LimitRate(ini.GetReal("Manual Edit", "HumidityRate", "0"), s.humidityRateLimit);
  s.manualVibrationRate =
      LimitRate(ini.GetReal("Manual Edit", "VibrationRate", "0"), s.vibrationRateLimit);

  // Default-constructed settings supply the fallback text for each loop label.
  const GlobalSettings defaults;
  for (int n = 1; n <= 4; ++n) {
    const auto i = static_cast<std::size_t>(n - 1);
    s.loopLabels[i] = ini.GetString("Labels", FormatC("Loop%d", n), defaults.loopLabels[i], kLoopLabelBuffer);
  }

  s.remoteInput = ini.GetInt(kSystemParameters, "Remote Input", 0) != 0;
  s.remoteTestSelection = ini.GetInt(kSystemParameters, "Remote Test Selection", 0) != 0;
  s.eStopActive = ActiveLevel(ini, "EStop Active");
  s.remoteStartStopActive = ActiveLevel(ini, "Remote Start Stop Active");
  s.remoteSelectActive = ActiveLevel(ini, "Remote Select Active");

  // An empty or missing key is written back as "0". Otherwise the value is a percentage: "50"
  // gives 0.5.
  const std::string averaging = ini.GetString(kSystemParameters, "Reading Averaging", "");
  if (averaging.empty()) {
    ini.WriteString(kSystemParameters, "Reading Averaging", "0");
    s.readingAveraging = 0.0;
  } else {
    s.readingAveraging = ParseDoubleLikeAtof(averaging) * 0.01;
  }

  // The security levels are read by their own module.

  const int dewOverride = ParseIntLikeAtoi(ini.GetString(kSystemParameters, "Dew Override", "0"));
  // Clamped to 0..3: 7 becomes 3 and -1 becomes 0.
  s.dewOverride = dewOverride < 0 ? 0 : (dewOverride > 3 ? 3 : dewOverride);
  s.dewOffset = ini.GetReal(kSystemParameters, "Dew Offset", "0");
  // Range-checked as a real first: converting an out-of-range real to int is undefined.
  const double pointsAhead = ini.GetReal(kSystemParameters, "Dew Points Ahead", "0");
  // 12.7 gives 12; 0.5, 101 or 150 give 5.
  s.dewPointsAhead = (pointsAhead >= 1.0 && pointsAhead < 101.0) ? static_cast<int>(pointsAhead) : 5;
  // Any nonzero value is stored as 1, zero as 0.
  s.maximumRetries = ini.GetInt(kSystemParameters, "Maximum Retries", 2) != 0 ? 1 : 0;
  return result;
}

}  // namespace kelvora::config
