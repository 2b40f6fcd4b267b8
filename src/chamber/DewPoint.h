#pragma once
// The dew point of the chamber air and the rules that keep a test away from it: the
// indicator the desktop program shows, and the run-time remedies of the poll handler
// (hold the timeline, or raise the temperature demand ahead). Temperatures are in the
// shown temperature unit, humidity in percent.
#include "chamber/RunHooks.h"

namespace kelvora::config { struct GlobalSettings; }

namespace kelvora::chamber {

class CChamberDoc;

// [System Parameters] "Dew Override".
enum class DewMode : int { Off = 0, Warn = 1, Hold = 2, Raise = 3 };

struct DewPointSettings {
  DewMode mode = DewMode::Off;
  float offset = 0.0f;         // "Dew Offset": margin added to the dew point
  int pointsAhead = 5;         // "Dew Points Ahead": look-ahead of the raise, seconds
};

// The settings as read at start-up.
DewPointSettings DewPointSettingsFrom(const config::GlobalSettings& settings);

// The dew point of temperature `t` at relative humidity `rh` (Magnus formula). The off
// marker in either gives the off marker; 0 % humidity is taken as 0.000001 %.
float DewPoint(float t, float rh);

// The temperature the controller regulates: the product in "Cascaded", else the air.
float ControllingTemperature(const CChamberDoc& doc);

// Whether `x` is below the dew point of (x, rh) plus the offset. Always false when the
// mode is off.
bool DewIndicatorOn(const DewPointSettings& settings, float x, float rh);

// The run-time rules while running, with the controlling temperature `x` and the
// humidity reading `rh`: when x is below the dew point plus the offset, mode Hold holds
// the timeline by the time since the last poll (only when that is above 0 and below 30
// minutes), mode Raise lifts the demand temperature ahead to that threshold so that it
// rejoins the planned curve at the look-ahead end; mode Warn does nothing here.
void ApplyDewPointRules(CChamberDoc& doc, const DewPointSettings& settings, float x, float rh);

// The run engine's seam: the indicator and the rules on the engine's document, with the
// humidity reading of channel 0, when the driver has humidity.
class DewPointCheck final : public DewPointRules {
 public:
  explicit DewPointCheck(DewPointSettings settings) : settings_(settings) {}
  bool UpdateIndicator(RunEngine& engine) override;
  void ApplyTimelineRules(RunEngine& engine, float controllingTemperature) override;
  const DewPointSettings& settings() const { return settings_; }

 private:
  DewPointSettings settings_;
};

}  // namespace kelvora::chamber
