/*
 * Builds the manual-edit dialog's starting values from the run engine's current set points and
 * events, its document's labels and capabilities, and the global settings.
 */
#include "ui/dialogs/ManualEditState.h"

#include <algorithm>

#include "chamber/ChamberDoc.h"
#include "chamber/RunEngine.h"
#include "config/Settings.h"
#include "platform/Text.h"

namespace kelvora::ui {
namespace {

std::string SetPointText(float value) {
  return chamber::IsOff(value) ? std::string("OFF") : platform::FormatC("%.1f", value);
}

// A limit of 0 or below means no limit: a rate of 5 with a limit of 2 gives 2, and with a limit of
// 0 it stays 5.
double HeldToLimit(double rate, double limit) { return limit > 0.0 ? std::min(rate, limit) : rate; }

}  // namespace

ManualEditState ManualEditStateFrom(chamber::RunEngine& engine,
                                    const config::GlobalSettings& settings) {
  const chamber::CChamberDoc& doc = engine.doc();
  ManualEditState state;
  state.setPoints = {SetPointText(engine.currentTempSP()), SetPointText(engine.currentHumiditySP()),
                     SetPointText(engine.currentVibrationSP())};
  state.rateLimits = {settings.temperatureRateLimit, settings.humidityRateLimit,
                      settings.vibrationRateLimit};
  state.rates = {HeldToLimit(settings.manualTemperatureRate, settings.temperatureRateLimit),
                 HeldToLimit(settings.manualHumidityRate, settings.humidityRateLimit),
                 HeldToLimit(settings.manualVibrationRate, settings.vibrationRateLimit)};
  state.events = engine.currentEvents();
  // The count is kept within 0..32, the number of label slots, so the dialog never indexes past
  // the label array.
  state.eventCount = std::clamp(doc.eventCount, 0, static_cast<int>(state.eventLabels.size()));
  for (std::size_t e = 0; e < state.eventLabels.size(); ++e) {
    state.eventLabels[e] = chamber::FixedText(doc.auxLabels[e]);
  }
  state.hasHumidity = doc.hasHumidity != 0;
  state.hasVibration = doc.hasVibration != 0;
  // Values outside the four dew-point modes 0..3 are moved to the nearest end.
  state.dewMode = std::clamp(settings.dewOverride, 0, 3);
  state.dewOffset = settings.dewOffset;
  return state;
}

}  // namespace kelvora::ui
