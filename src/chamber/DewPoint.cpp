#include "chamber/DewPoint.h"

#include <algorithm>
#include <cmath>

#include "chamber/ChamberDoc.h"
#include "chamber/RunEngine.h"
#include "chamber/Timeline.h"
#include "config/Settings.h"
#include "controllers/SerialController.h"

namespace kelvora::chamber {
namespace {

constexpr float kMagnusA = 17.271f;
constexpr float kMagnusB = 237.7f;        // degrees Celsius
constexpr float kDryHumidity = 0.000001f; // keeps the logarithm finite at 0 %
constexpr float kLongestHoldMinutes = 30.0f;

bool DriverHasHumidity(const RunEngine& engine) {
  const controllers::CSerialController* driver = engine.driver();
  return driver && driver->hasHumidity.load() > 0;
}

// Lifts the demand temperature from the current sample on to a line that starts at
// `threshold` and meets the planned curve at the first sample past the look-ahead end.
void RaiseDemandAhead(CChamberDoc& doc, float threshold, int pointsAhead) {
  DemandCurve& d = doc.demand;
  const int s = doc.currentSample;
  if (s < 0 || s >= d.count) return;
  const float end = d.time[s] + static_cast<float>(pointsAhead) / 60.0f;
  int i = s;
  while (i < d.count && !(d.time[i] > end)) ++i;
  // With no sample past the look-ahead end the line meets the curve at its last sample;
  // there is no sample beyond it to aim at.
  i = std::min(i, d.count - 1);
  if (i == s) {
    d.temperature[s] = std::max(d.temperature[s], threshold);
    return;
  }
  const float slope = (d.temperature[i] - threshold) / static_cast<float>(i - s);
  for (int c = s; c <= i; ++c) {
    const float line = threshold + slope * static_cast<float>(c - s);
    if (!(d.temperature[c] < line)) break;
    d.temperature[c] = line;
  }
}

}  // namespace

DewPointSettings DewPointSettingsFrom(const config::GlobalSettings& settings) {
  DewPointSettings s;
  s.mode = static_cast<DewMode>(std::clamp(settings.dewOverride, 0, 3));
  s.offset = static_cast<float>(settings.dewOffset);
  s.pointsAhead = settings.dewPointsAhead >= 1 && settings.dewPointsAhead <= 100 ? settings.dewPointsAhead : 5;
  return s;
}

float DewPoint(float t, float rh) {
  if (t == kOffMarker || rh == kOffMarker) return kOffMarker;
  const float r = rh == 0.0f ? kDryHumidity : rh;
  const float g = std::log(r / 100.0f) + kMagnusA * t / (kMagnusB + t);
  return kMagnusB * g / (kMagnusA - g);
}

float ControllingTemperature(const CChamberDoc& doc) {
  return doc.controlLoop == 1 ? doc.lastTemp[0] : doc.lastTemp[1];
}

bool DewIndicatorOn(const DewPointSettings& settings, float x, float rh) {
  if (settings.mode == DewMode::Off) return false;
  return x < DewPoint(x, rh) + settings.offset;
}

void ApplyDewPointRules(CChamberDoc& doc, const DewPointSettings& settings, float x, float rh) {
  if (settings.mode == DewMode::Off || settings.mode == DewMode::Warn) return;
  if (x == kOffMarker || rh == kOffMarker) return;
  const float threshold = DewPoint(x, rh) + settings.offset;
  if (!(x < threshold)) return;
  const float dt = doc.elapsedMinutes - doc.previousElapsed;
  // A pause of the program (or a clock step) is no reason to move the test.
  if (!(dt > 0.0f && dt < kLongestHoldMinutes)) return;
  if (settings.mode == DewMode::Hold) {
    HoldTimeline(doc, dt);
  } else {
    RaiseDemandAhead(doc, threshold, settings.pointsAhead);
  }
}

bool DewPointCheck::UpdateIndicator(RunEngine& engine) {
  const CChamberDoc& doc = engine.doc();
  return DewIndicatorOn(settings_, ControllingTemperature(doc), doc.lastHumidity[0]);
}

void DewPointCheck::ApplyTimelineRules(RunEngine& engine, float controllingTemperature) {
  if (!DriverHasHumidity(engine)) return;
  CChamberDoc& doc = engine.doc();
  ApplyDewPointRules(doc, settings_, controllingTemperature, doc.lastHumidity[0]);
}

}  // namespace kelvora::chamber
