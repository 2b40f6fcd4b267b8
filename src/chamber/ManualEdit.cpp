#include "chamber/ManualEdit.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "chamber/ChamberDoc.h"
#include "platform/Text.h"

namespace kelvora::chamber {
namespace {

constexpr float kMagnusA = 17.271f;
constexpr float kMagnusB = 237.7f;
constexpr double kAtOnce = 9999999.0;   // the rate of a target reached at once

SampleArray& DemandOf(CChamberDoc& doc, int quantity) {
  switch (quantity) {
    case 0: return doc.demand.temperature;
    case 1: return doc.demand.humidity;
    default: return doc.demand.vibration;
  }
}

}  // namespace

float DewPoint(float t, float rh) {
  if (t == kOffMarker || rh == kOffMarker) return kOffMarker;
  const float r = rh == 0.0f ? 0.000001f : rh;
  const float g = std::log(r / 100.0f) + kMagnusA * t / (kMagnusB + t);
  return kMagnusB * g / (kMagnusA - g);
}

float ManualTarget(const std::string& text) {
  std::string upper(platform::TrimSpace(text));
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper.rfind("OFF", 0) == 0) return kOffMarker;
  return static_cast<float>(std::clamp(platform::ParseDoubleLikeAtof(upper), -9999.9, 9999.9));
}

void ApplyManualEdit(CChamberDoc& doc, const std::array<float, 3>& currentSetPoints,
                     const ManualEditRequest& request) {
  DemandCurve& d = doc.demand;
  const int s = std::clamp(doc.currentSample, 0, std::max(d.count - 1, 0));
  for (int q = 0; q < 3; ++q) {
    if (!request.changed[q]) continue;
    const float v = ManualTarget(request.targets[q]);
    float g = currentSetPoints[q];
    if (q == 0 && IsOff(g)) g = doc.controlLoop == 1 ? doc.lastTemp[0] : doc.lastTemp[1];
    double f = request.rates[q];
    if (f == 0.0 || IsOff(v)) f = kAtOnce;
    if (std::fabs(f) < 1.0) f = 1.0;
    if (v < g) f = -std::fabs(f);
    if (v > g) f = std::fabs(f);
    SampleArray& demand = DemandOf(doc, q);
    for (int i = s; i < d.count; ++i) {
      double value = g + f * (d.time[i] - d.time[s]);
      if ((f > 0 && value > v) || (f < 0 && value < v)) value = v;
      demand[i] = static_cast<float>(value);
    }
  }
  for (int i = s; i < d.count; ++i) d.events[i] = request.events;
}

}  // namespace kelvora::chamber
