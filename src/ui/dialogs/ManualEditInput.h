#pragma once
// What the manual set-point edit reads from its fields, and the narrow core it hands
// the result to. The demand-curve rewrite and the dew-point formula belong to the
// chamber core; the dialog only parses, checks and passes on.
#include <array>
#include <string>
#include <string_view>

namespace kelvora::ui {

enum ManualQuantity { kManualTemperature = 0, kManualHumidity = 1, kManualVibration = 2 };

// A set-point text: containing "OFF" (any case) gives the off marker -299.9, otherwise
// the number it starts with, clamped to -9999.9..9999.9.
float ParseSetPointText(std::string_view text);

// What the dialog starts from.
struct ManualEditState {
  std::array<std::string, 3> setPoints;   // current set points as text, by ManualQuantity
  std::array<double, 3> rates{};          // rates in use, units per minute
  std::array<double, 3> rateLimits{};     // "... Rate Limit"; 0 = none
  int events = 0;
  int eventCount = 8;
  std::array<std::string, 32> eventLabels;
  bool hasHumidity = true;
  bool hasVibration = false;
  int dewMode = 0;                        // "Dew Override": 0 off, 1 warn, 2 hold, 3 raise
  double dewOffset = 0.0;
};

// What OK gives back.
struct ManualEditAnswers {
  std::array<bool, 3> changed{};          // the set-point text was edited
  std::array<std::string, 3> setPoints;   // as typed
  std::array<double, 3> rates{};
  int events = 0;
};

// The chamber core's part: the dew point of a temperature at a relative humidity, and
// the application of the answers to the demand curve.
class ManualEditCore {
 public:
  virtual ~ManualEditCore() = default;
  virtual float DewPoint(float temperature, float relativeHumidity) const = 0;
  virtual void Apply(const ManualEditAnswers& answers) = 0;
};

}  // namespace kelvora::ui
