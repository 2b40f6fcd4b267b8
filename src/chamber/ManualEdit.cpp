#include "chamber/ManualEdit.h"

#include <algorithm>
#include <cmath>

#include "chamber/ChamberDoc.h"
#include "chamber/RunEngine.h"
#include "config/Settings.h"
#include "controllers/SerialController.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "platform/Text.h"

namespace kelvora::chamber {
namespace {

constexpr float kTextRange = 9999.9f;
constexpr double kAtOnceRate = 9999999.0;   // a rate of 0: the target from the next sample on
constexpr int kGrowthSamples = 600;
// Each growth adds an hour at no less than a unit a minute, so a few hundred reach any
// target in range; the bound only guards against a curve that cannot move.
constexpr int kMostGrowths = 1000;
constexpr const char* kManualEditSection = "Manual Edit";
constexpr const char* kTooCloseToDewPoint =
    "This temperature and humidity combination is too close to the dew point";

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

float ClampedNumber(std::string_view text) {
  const double value = platform::ParseDoubleLikeAtof(text);
  if (std::isnan(value)) return 0.0f;
  return static_cast<float>(std::clamp(value, -static_cast<double>(kTextRange), static_cast<double>(kTextRange)));
}

// The dew-point check reads "OFF" anywhere in the text as off.
float DewCheckValue(std::string_view text) {
  return Upper(text).find("OFF") != std::string::npos ? kOffMarker : ClampedNumber(text);
}

std::string SetPointText(float value, const char* format) {
  return IsOff(value) ? std::string("OFF") : platform::FormatC(format, value);
}

std::string RateText(double rate) { return platform::FormatC("%.1f", rate); }

struct Capabilities {
  bool humidity = false;
  bool vibration = false;
  int eventCount = 0;
};

Capabilities CapabilitiesOf(RunEngine& engine) {
  if (const controllers::CSerialController* d = engine.driver()) {
    return {d->hasHumidity.load() > 0, d->hasVibration.load() > 0, d->eventCount.load()};
  }
  const CChamberDoc& doc = engine.doc();
  return {doc.hasHumidity > 0, doc.hasVibration > 0, doc.eventCount};
}

// A rate the operator changed is taken, limited to its configured largest rate, and
// remembered under its own key. Returns the text to show.
std::string TakeRate(const std::string& typed, double& inUse, double limit, const char* key,
                     const platform::IniFile& ini) {
  double rate = platform::ParseDoubleLikeAtof(typed);
  if (std::isnan(rate) || rate == inUse) return typed;
  std::string shown = typed;
  if (limit > 0.0 && rate > limit) {
    rate = limit;
    shown = RateText(limit);
  }
  inUse = rate;
  ini.WriteString(kManualEditSection, key, shown);
  return shown;
}

}  // namespace

void RampDemand(CChamberDoc& doc, SampleArray& values, float start, float target, double rate, bool stopped,
                double slowestRate) {
  DemandCurve& d = doc.demand;
  if (doc.currentSample < 0 || doc.currentSample >= d.count) return;

  // Off goes off at once, the current sample too: a ramp toward the off marker would
  // hand the controller set points far below anything real on the way.
  if (IsOff(target)) {
    std::fill(values.data() + doc.currentSample, values.data() + d.count, kOffMarker);
    return;
  }

  double f = rate;
  if (f == 0.0) f = kAtOnceRate;
  if (std::fabs(f) < slowestRate) f = slowestRate;
  if (target < start) f = -std::fabs(f);
  if (target > start) f = std::fabs(f);

  auto fill = [&] {
    const int s = doc.currentSample;
    const double t0 = d.time[s];
    for (int i = s; i < d.count; ++i) {
      double value = start + f * (d.time[i] - t0);
      if ((f > 0.0 && value > target) || (f < 0.0 && value < target)) value = target;
      values[i] = static_cast<float>(value);
    }
  };
  fill();
  // Either direction counts as not yet there: a ramp up must reach its target as surely
  // as a ramp down.
  for (int n = 0; stopped && n < kMostGrowths && std::fabs(values[d.count - 1] - target) >= 1e-20; ++n) {
    doc.SetDemandCount(d.count + kGrowthSamples);
    fill();
  }
}

ManualEditSettings ManualEditSettingsFrom(const config::GlobalSettings& settings) {
  ManualEditSettings s;
  s.dew = DewPointSettingsFrom(settings);
  s.temperatureRateLimit = settings.temperatureRateLimit;
  s.humidityRateLimit = settings.humidityRateLimit;
  s.vibrationRateLimit = settings.vibrationRateLimit;
  s.temperatureRate = settings.manualTemperatureRate;
  s.humidityRate = settings.manualHumidityRate;
  s.vibrationRate = settings.manualVibrationRate;
  return s;
}

float ParseManualTarget(std::string_view text) {
  const std::string upper = Upper(text);
  if (upper.rfind("OFF", 0) == 0) return kOffMarker;
  return ClampedNumber(upper);
}

std::optional<ManualEditForm> BeginManualEdit(RunEngine& engine, const ManualEditSettings& settings) {
  if (!engine.CheckMeasurementDevice()) return std::nullopt;
  const Capabilities caps = CapabilitiesOf(engine);
  ManualEditForm form;
  form.initial.temperature = {SetPointText(engine.currentTempSP(), "%.1f"), false, RateText(settings.temperatureRate)};
  form.initial.humidity = {SetPointText(engine.currentHumiditySP(), "%.1f"), false, RateText(settings.humidityRate)};
  form.initial.vibration = {SetPointText(engine.currentVibrationSP(), "%.2f"), false, RateText(settings.vibrationRate)};
  form.initial.events = engine.currentEvents();
  form.humidityEnabled = caps.humidity;
  form.vibrationEnabled = caps.vibration;
  form.eventCount = caps.eventCount;
  return form;
}

ManualEditResult ApplyManualEdit(RunEngine& engine, const ManualEditRequest& request,
                                 ManualEditSettings& settings, platform::Prompt& prompt,
                                 const platform::IniFile& ini) {
  ManualEditResult result;
  const Capabilities caps = CapabilitiesOf(engine);

  const float checkedTemp = DewCheckValue(request.temperature.target);
  const float checkedHumidity = DewCheckValue(request.humidity.target);
  if (settings.dew.mode != DewMode::Off && caps.humidity && checkedTemp != kOffMarker &&
      checkedHumidity != kOffMarker &&
      checkedTemp < DewPoint(checkedTemp, checkedHumidity) + settings.dew.offset) {
    prompt.Show(kTooCloseToDewPoint, "Error", platform::Buttons::Ok, platform::Icon::Error);
    if (settings.dew.mode != DewMode::Warn) return result;
  }

  result.temperatureRate = TakeRate(request.temperature.rate, settings.temperatureRate,
                                    settings.temperatureRateLimit, "TemperatureRate", ini);
  result.vibrationRate = TakeRate(request.vibration.rate, settings.vibrationRate,
                                  settings.vibrationRateLimit, "VibrationRate", ini);
  result.humidityRate = TakeRate(request.humidity.rate, settings.humidityRate,
                                 settings.humidityRateLimit, "HumidityRate", ini);
  result.accepted = true;

  CChamberDoc& doc = engine.doc();
  DemandCurve& d = doc.demand;
  const bool stopped = engine.runState() == RunState::Stopped;
  float temperatureSP = engine.currentTempSP();
  float humiditySP = engine.currentHumiditySP();
  float vibrationSP = engine.currentVibrationSP();

  // A quantity that is off starts from its reading: a ramp from the off marker would
  // climb through set points far below anything real.
  if (request.temperature.targetChanged) {
    if (IsOff(temperatureSP)) temperatureSP = ControllingTemperature(doc);
    RampDemand(doc, d.temperature, temperatureSP, ParseManualTarget(request.temperature.target),
               settings.temperatureRate, stopped);
  }
  if (request.humidity.targetChanged && caps.humidity) {
    if (IsOff(humiditySP)) humiditySP = doc.lastHumidity[0];
    RampDemand(doc, d.humidity, humiditySP, ParseManualTarget(request.humidity.target),
               settings.humidityRate, stopped);
  }
  if (request.vibration.targetChanged && caps.vibration) {
    if (IsOff(vibrationSP)) vibrationSP = doc.lastVibController;
    RampDemand(doc, d.vibration, vibrationSP, ParseManualTarget(request.vibration.target),
               settings.vibrationRate, stopped);
  }
  engine.SetCurrentSetPoints(temperatureSP, humiditySP, vibrationSP);

  if (doc.currentSample >= 0) {
    for (int i = doc.currentSample; i < d.count; ++i) d.events[i] = request.events;
  }
  engine.SetCurrentEvents(request.events);
  return result;
}

}  // namespace kelvora::chamber
