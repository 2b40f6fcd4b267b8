#pragma once
// The manual edit of the set points: while a test runs or stands still the operator
// types new targets (a number, or "OFF"), the rates to reach them and the event
// outputs; the demand curve from the current sample on is rewritten to ramp there. The
// profile is left alone, so rebuilding the demand curve from it undoes the edit. The
// dialog belongs to the desktop program; these are the steps around it.
#include <optional>
#include <string>
#include <string_view>

#include "chamber/ChamberDoc.h"
#include "chamber/DewPoint.h"

namespace kelvora::config { struct GlobalSettings; }
namespace kelvora::platform {
class IniFile;
class Prompt;
}  // namespace kelvora::platform

namespace kelvora::chamber {

class RunEngine;

struct ManualEditSettings {
  DewPointSettings dew;
  // [System Parameters] "... Rate Limit": the largest rate taken, units per minute; 0 none.
  double temperatureRateLimit = 0.0;
  double humidityRateLimit = 0.0;
  double vibrationRateLimit = 0.0;
  // The rates in use ([Manual Edit]); a rate the operator changes replaces its own.
  double temperatureRate = 0.0;
  double humidityRate = 0.0;
  double vibrationRate = 0.0;
};

// The settings as read at start-up.
ManualEditSettings ManualEditSettingsFrom(const config::GlobalSettings& settings);

// One quantity of the dialog, as typed.
struct ManualEditEntry {
  std::string target;           // a number, or text beginning with "OFF"
  bool targetChanged = false;   // the operator edited the target
  std::string rate;             // units per minute; 0 goes to the target at once
};

struct ManualEditRequest {
  ManualEditEntry temperature;
  ManualEditEntry humidity;
  ManualEditEntry vibration;
  int events = 0;               // the event outputs chosen
};

// What the dialog shows when it opens.
struct ManualEditForm {
  ManualEditRequest initial;    // the current set points ("OFF" when off), rates in use, events
  bool humidityEnabled = false; // the driver has humidity
  bool vibrationEnabled = false;
  int eventCount = 0;           // one check box per output below this
};

// The manual-edit command: runs the measurement-device check first. When it fails the
// test has stopped with "Error reading vibration data" and no dialog is shown (nullopt).
std::optional<ManualEditForm> BeginManualEdit(RunEngine& engine, const ManualEditSettings& settings);

struct ManualEditResult {
  // False when the targets were refused (too close to the dew point in the hold and
  // raise modes): the dialog stays open and nothing changed.
  bool accepted = false;
  // The rate texts to show again; a rate above its limit comes back as the limit ("%.1f").
  std::string temperatureRate;
  std::string humidityRate;
  std::string vibrationRate;
};

// The dialog's OK: the dew-point check of the temperature and humidity typed, the rates
// (limited, and written to [Manual Edit] when changed), then the rewrite of the demand
// curve for each changed target, the new events, and the control bar's set points.
ManualEditResult ApplyManualEdit(RunEngine& engine, const ManualEditRequest& request,
                                 ManualEditSettings& settings, platform::Prompt& prompt,
                                 const platform::IniFile& ini);

// Rewrites one demand array from the current sample on: a ramp from `start` at `rate`
// units per minute (0: at once; a size below `slowestRate` is raised to it) that holds
// at `target` once it gets there. While stopped the curve grows until the ramp has
// arrived, since nothing else will extend it toward the target.
void RampDemand(CChamberDoc& doc, SampleArray& values, float start, float target, double rate, bool stopped,
                double slowestRate = 1.0);

// A target as the rewrite reads it: upper-cased, the off marker when it begins with
// "OFF", otherwise its number clamped to -9999.9..9999.9 (unreadable text is 0).
float ParseManualTarget(std::string_view text);

}  // namespace kelvora::chamber
