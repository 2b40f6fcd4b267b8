#pragma once
// The manual edit of the set points: new targets reached at a rate from the current
// sample on, written into the demand curve (not the profile, so rebuilding the curve
// from the profile undoes it), and the dew point that guards the targets.
#include <array>
#include <string>

namespace kelvora::chamber {

class CChamberDoc;

// The dew point of temperature t at relative humidity rh (Magnus, a = 17.271,
// b = 237.7 °C); the off marker in gives the off marker out.
float DewPoint(float t, float rh);

// Indexes: 0 temperature, 1 humidity, 2 vibration.
struct ManualEditRequest {
  std::array<bool, 3> changed{};           // the target text was edited
  std::array<std::string, 3> targets;      // "OFF..." or a number
  std::array<double, 3> rates{};           // units per minute; 0: at once
  int events = 0;
};

// A target text: upper-cased, "OFF" at its start gives the off marker, otherwise its
// number clamped to -9999.9..9999.9.
float ManualTarget(const std::string& text);

// Rewrites the demand curve from the current sample to its end. `currentSetPoints` are
// the run engine's set points of the last poll (shown units); an off temperature starts
// from the controlling temperature reading instead.
void ApplyManualEdit(CChamberDoc& doc, const std::array<float, 3>& currentSetPoints,
                     const ManualEditRequest& request);

}  // namespace kelvora::chamber
