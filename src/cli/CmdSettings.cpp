// kelvora-cli settings: the settings loaded at start-up, as one JSON object.
#include <cstdio>

#include <nlohmann/json.hpp>

#include "cli/CliCommand.h"
#include "cli/JsonText.h"

namespace kelvora::cli {

namespace {

using nlohmann::json;

// Keys each names[i] by quantities[i], so it expects names to hold at most these six entries, in
// this order; the factors and temperatureOffset sit beside one nested names object.
json UnitsJson(const config::UnitFactors& u) {
  const char* quantities[] = {"acceleration", "temperature", "humidity",
                              "velocity",     "spectralDensity", "displacement"};
  json names = json::object();
  for (std::size_t i = 0; i < u.names.size(); ++i) names[quantities[i]] = FromCp1252(u.names[i]);
  return {{"acceleration", u.acceleration},
          {"temperature", u.temperature},
          {"temperatureOffset", u.temperatureOffset},
          {"humidity", u.humidity},
          {"velocity", u.velocity},
          {"spectralDensity", u.spectralDensity},
          {"displacement", u.displacement},
          {"names", names}};
}

// Only the custom unit texts pass through FromCp1252; the flags, chosen units and conversion
// factors go out as stored values.
json UnitChoicesJson(const config::UnitChoices& c) {
  return {{"useSquareSymbol", c.useSquareSymbol},
          {"acceleration", c.acceleration},
          {"temperature", c.temperature},
          {"humidity", c.humidity},
          {"velocity", c.velocity},
          {"displacement", c.displacement},
          {"spectralDensity", c.spectralDensity},
          {"customAccelerationConversion", c.customAccelerationConversion},
          {"customHumidityConversion", c.customHumidityConversion},
          {"customVelocityConversion", c.customVelocityConversion},
          {"customDisplacementConversion", c.customDisplacementConversion},
          {"customSpectralDensityConversion", c.customSpectralDensityConversion},
          {"customAccelerationUnit", FromCp1252(c.customAccelerationUnit)},
          {"customHumidityUnit", FromCp1252(c.customHumidityUnit)},
          {"customVelocityUnit", FromCp1252(c.customVelocityUnit)},
          {"customDisplacementUnit", FromCp1252(c.customDisplacementUnit)},
          {"customSpectralDensityUnit", FromCp1252(c.customSpectralDensityUnit)}};
}

// outputScale becomes a nested object of slope and offset; every other calibration value is a
// plain member.
json CalibrationJson(const config::Calibration& c) {
  return {{"mvSensitivity", c.mvSensitivity},
          {"icp", c.icp},
          {"offset", c.offset},
          {"gain", c.gain},
          {"temperatureOffset", c.temperatureOffset},
          {"temperatureGain", c.temperatureGain},
          {"outputOffset", c.outputOffset},
          {"outputGain", c.outputGain},
          {"outputV1", c.outputV1},
          {"outputV2", c.outputV2},
          {"outputGRms1", c.outputGRms1},
          {"outputGRms2", c.outputGRms2},
          {"outputScale", {{"slope", c.outputScale.slope}, {"offset", c.outputScale.offset}}}};
}

// Colours go out as the same integers the "Graph Colors" INI section holds, with no conversion to
// another colour notation; each indexed set goes out whole under one key.
json GraphColorsJson(const config::GraphColors& g) {
  return {{"arrow", g.arrow},
          {"background1", g.background1},
          {"background2", g.background2},
          {"border1", g.border1},
          {"border2", g.border2},
          {"mainGraph", g.mainGraph},
          {"gridLines", g.gridLines},
          {"mainLegend", g.mainLegend},
          {"demandLine", g.demandLine},
          {"controlLine", g.controlLine},
          {"variableLines", g.variableLines},
          {"toleranceLines", g.toleranceLines},
          {"abortLines", g.abortLines},
          {"bottomDataFields", g.bottomDataFields}};
}

// Returning JSON null for a missing printer section keeps the "printer" key present either way, so
// a reader tests it for null instead of checking whether it exists.
json PrinterJson(const std::optional<config::PrinterSettings>& printer) {
  if (!printer) return nullptr;
  json p = {{"graphBackground", printer->graphBackground},
            {"plotBackground", printer->plotBackground},
            {"border", printer->border},
            {"aspect", printer->aspect},
            {"style", printer->style},
            {"left", printer->left},
            {"top", printer->top}};
  // orientation is optional on its own: a printer section without it still gives the key, as null.
  p["orientation"] = printer->orientation ? json(*printer->orientation) : json(nullptr);
  return p;
}

// Prints the settings main already loaded, with any --data-path applied, and reads no file itself;
// the two folders come from context.folders, not from the settings.
int RunSettings(CliContext& context, const std::vector<std::string>& args) {
  if (!args.empty()) {
    std::fprintf(stderr, "kelvora-cli settings: takes no arguments\n");
    // 2 is the usage-error code, as main uses for bad options.
    return 2;
  }
  const config::GlobalSettings& s = context.settings;
  json labels = json::array();
  // An empty label list still gives an empty array, so loopLabels is always an array.
  for (const auto& label : s.loopLabels) labels.push_back(FromCp1252(label));
  // nlohmann's default json object keeps its keys sorted, so the printed order is alphabetical,
  // not the order written here; nested objects are sorted the same way.
  json out = {
      {"programFolder", PathText(context.folders.program)},
      {"dataFolder", PathText(context.folders.data)},
      {"applicationName", FromCp1252(s.applicationName)},
      {"vendor", s.vendor},
      {"units", UnitsJson(s.units)},
      {"unitChoices", UnitChoicesJson(s.unitChoices)},
      {"calibration", CalibrationJson(s.calibration)},
      {"graphUpdateMs", s.graphUpdateMs},
      {"remoteControlFile", PathText(s.remoteControlFile)},
      {"graphColors", GraphColorsJson(s.graphColors)},
      {"temperatureRateLimit", s.temperatureRateLimit},
      {"humidityRateLimit", s.humidityRateLimit},
      {"vibrationRateLimit", s.vibrationRateLimit},
      {"temperatureRateLimitRange", s.temperatureRateLimitRange},
      {"temperatureRateLimitRangeValue", s.temperatureRateLimitRangeValue},
      {"manualTemperatureRate", s.manualTemperatureRate},
      {"manualHumidityRate", s.manualHumidityRate},
      {"manualVibrationRate", s.manualVibrationRate},
      {"loopLabels", labels},
      {"remoteInput", s.remoteInput},
      {"remoteTestSelection", s.remoteTestSelection},
      {"eStopActive", s.eStopActive},
      {"remoteStartStopActive", s.remoteStartStopActive},
      {"remoteSelectActive", s.remoteSelectActive},
      {"readingAveraging", s.readingAveraging},
      {"dewOverride", s.dewOverride},
      {"dewOffset", s.dewOffset},
      {"dewPointsAhead", s.dewPointsAhead},
      {"maximumRetries", s.maximumRetries},
      {"printer", PrinterJson(s.printer)},
  };
  // dump(2) indents by two spaces and by default throws on invalid UTF-8, which main's catch turns
  // into exit 1; a failed write is caught by main's flush and ferror check after the command
  // returns.
  std::printf("%s\n", out.dump(2).c_str());
  return 0;
}

}  // namespace

// Registers RunSettings under "settings", the name main matches against the first non-option
// argument; the usage string is printed as given.
KELVORA_CLI_COMMAND(settings, "settings", "settings            print the settings loaded at start-up as JSON",
                    RunSettings);

}  // namespace kelvora::cli
