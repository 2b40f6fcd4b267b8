/*
 * Decides which protective limit stops a chamber test, and sets the limits the page applies.
 * CheckLimits compares the document's latest readings with its limits in a fixed order and returns
 * the first stop code it finds. DocumentLimitCheck passes the run engine's state to that check.
 * ApplyLimitsPage stores the clamped limits that the check later compares against.
 */
#include "chamber/Limits.h"

#include <algorithm>

#include "chamber/ChamberDoc.h"

namespace kelvora::chamber {
namespace {

constexpr float kLimitRange = 9999.9f;
constexpr int kEditionWithoutVibrationLimit = 3;
constexpr int kRunStateRunning = 2;
constexpr int kAirChannel = 1;

// In "Cascaded" control the air channel follows whatever the product needs, so its
// reading is no reason to stop.
bool Exempt(const CChamberDoc& doc, int channel) {
  return channel == kAirChannel && doc.controlLoop != 0;
}

bool TempChecked(const CChamberDoc& doc, int channel) {
  return doc.tempInUse[channel] != 0 && !Exempt(doc, channel);
}

}  // namespace

// The vibration, controller, high temperature and low temperature codes run on from 0x270E in one
// contiguous block, so a single range covers them; humidity's code sits apart.
bool IsLimitStopCode(int code) {
  return (code >= stopcode::kVibrationHighLimit && code < stopcode::kTempLowLimit + kTempChannels) ||
         code == stopcode::kHumidityHighLimit;
}

int CheckLimits(const CChamberDoc& doc, bool running, int edition) {
  for (int i = 0; i < kTempChannels; ++i) {
    // All comparisons are strict, so a reading equal to its limit passes; a NaN reading never
    // trips a limit.
    if (doc.tempLowLimit > doc.lastTemp[i] && TempChecked(doc, i)) return stopcode::kTempLowLimit + i;
  }
  if (!running) return 0;

  if (edition != kEditionWithoutVibrationLimit) {
    for (int i = 0; i < kVibChannels; ++i) {
      if (doc.vibHighLimit < doc.lastVibRms[i] && doc.vibInUse[i] != 0) return stopcode::kVibrationHighLimit + i;
    }
    if (doc.vibHighLimit < doc.lastVibController) return stopcode::kVibrationControllerHighLimit;
  }

  for (int i = 0; i < kTempChannels; ++i) {
    if (doc.tempHighLimit < doc.lastTemp[i] && TempChecked(doc, i)) return stopcode::kTempHighLimit + i;
  }

  for (int i = 0; i < kHumidityChannels; ++i) {
    if (doc.humidityHighLimit < doc.lastHumidity[i]) return stopcode::kHumidityHighLimit;
  }
  return 0;
}

int DocumentLimitCheck::CheckLimits(int runState) {
  return chamber::CheckLimits(doc_, runState == kRunStateRunning, edition_);
}

bool ApplyLimitsPage(CChamberDoc& doc, const LimitValues& typed, int edition) {
  const bool vibrationWatchedElsewhere = edition == 3 || edition == 4;
  bool changed = false;
  auto apply = [&](float& field, float value) {
    // A typed NaN would pass every comparison of the check; it keeps the old value.
    if (value != value) return;
    // For example, a typed 12000 is stored as 9999.9; only a stored value that differs from the
    // old one counts as a change.
    value = std::clamp(value, -kLimitRange, kLimitRange);
    if (field != value) {
      field = value;
      changed = true;
    }
  };
  apply(doc.tempLowLimit, typed.tempLow);
  apply(doc.tempHighLimit, typed.tempHigh);
  apply(doc.humidityHighLimit, typed.humidityHigh);
  // Editions 3 and 4 always get the widest vibration limit, so their vibration comparisons trip
  // only above 9999.9.
  apply(doc.vibHighLimit, vibrationWatchedElsewhere ? kLimitRange : typed.vibHigh);
  if (changed) doc.SetModified();
  return changed;
}

}  // namespace kelvora::chamber
