// The poll-done handler of the run engine: process values in, set points and requests
// out, then the next poll is released.
#include <algorithm>
#include <cmath>

#include "chamber/ChamberDoc.h"
#include "chamber/RunEngine.h"
#include "chamber/StopCodes.h"
#include "chamber/Timeline.h"
#include "config/Units.h"
#include "controllers/SerialController.h"

namespace kelvora::chamber {
namespace {

// The one controller kind whose alarm words are decoded bit by bit into their own texts; for every
// other kind only a non-zero word is recorded.
constexpr int kTiraControllerKind = 10;
// The RunSettings::vendor value for which the alarm words of the other controller kinds are not
// recorded at all.
constexpr int kEditionWithoutAlarmWords = 2;
// Bit 6 of the remote input word; while it is set on a WAIT A6 segment the timeline is held.
constexpr int kWaitA6InputBit = 0x40;
// For example, a step of 45 minutes between two polls is not held, so the timeline moves on by the
// whole gap.
constexpr float kLongestHoldMinutes = 30.0f;   // a longer pause of the program does not hold
// File time: 100 ns units since 1601-01-01.
constexpr std::int64_t kFileTimeAtUnixEpoch = 116444736000000000LL;
// One minute in file-time units: 60 s × 10,000,000 units of 100 ns.
constexpr double kFileTimePerMinute = 600000000.0;

// Only bits 0 to 15 are scanned, so a word with only higher bits set gives -1. For example, 0x0A
// gives 1.
int LowestSetBit(int word) {
  for (int i = 0; i < 16; ++i) {
    if (word & (1 << i)) return i;
  }
  return -1;
}

}  // namespace

// Reads the process values into the document, then, while running, bends the timeline and
// recomputes the set points. It updates the dew-point indicator, rate-limits the temperature,
// writes the requests and records alarms. Releasing the poll event comes last. Without a driver
// nothing is read or written.
void RunEngine::OnControllerPoll() {
  if (!driver_) return;
  controllers::CSerialController& drv = *driver_;
  const config::UnitFactors& units = doc_.context().units;
  using config::Quantity;

  // Clamped to 0..4 because outputs_.temperature holds four channels.
  const int channels = std::clamp(drv.tempChannels.load(), 0, 4);
  for (int i = 0; i < channels; ++i) {
    doc_.lastTemp[i] = static_cast<float>(units.ToShown(Quantity::Temperature, drv.tempPV[i].load()));
    outputs_.temperature[i] = drv.tempOutput[i].load();
  }
  // Vibration and humidity are divided by the same unit factor that WriteRequests multiplies them
  // by; temperature goes through ToShown/ToBase instead.
  doc_.lastVibController = static_cast<float>(drv.vibrationPV.load() / units.Factor(Quantity::Acceleration));
  doc_.lastHumidity[0] = static_cast<float>(drv.humidityPV.load() / units.Factor(Quantity::Humidity));
  outputs_.events = drv.events.load();
  outputs_.vibration = drv.vibrationOutput.load();
  outputs_.humidity = drv.humidityOutput.load();

  const bool running = runState_ != RunState::Stopped;
  if (running) {
    // Control loop 1 controls on channel 0, any other loop on channel 1.
    const float x = doc_.controlLoop == 1 ? doc_.lastTemp[0] : doc_.lastTemp[1];
    ApplyTimelineRules(x);
    ComputeSetPoints();
  }

  if (hooks_.dewPoint && drv.hasHumidity.load() > 0) {
    const bool on = hooks_.dewPoint->UpdateIndicator(*this);
    if (on != dewWarning_) {
      dewWarning_ = on;
      if (hooks_.display) hooks_.display->ShowDewWarning(on);
    }
  }

  const DemandCurve& d = doc_.demand;
  // max(count - 1, 0) keeps the index at 0 for an empty curve instead of -1.
  const int s = std::clamp(doc_.currentSample, 0, std::max(d.count - 1, 0));
  // While stopped, each set point that is on follows the current sample's demand. One that is off
  // stays off, so a stopped test is not turned back on by a poll.
  if (!running) {
    if (!IsOff(currentTempSP_)) currentTempSP_ = d.temperature[s];
    if (!IsOff(currentHumiditySP_)) currentHumiditySP_ = d.humidity[s];
    if (!IsOff(currentVibrationSP_)) currentVibrationSP_ = d.vibration[s];
  }

  // The limiter runs whether or not the test is running, so the requests below always carry the
  // limited temperature.
  ApplyRateLimiter();
  WriteRequests();
  RecordControllerAlarms();
  // Set only after every request field is written, so the next poll starts from the complete set.
  drv.pollEvent.Set();
}

void RunEngine::ApplyTimelineRules(float x) {
  const DemandCurve& d = doc_.demand;
  if (d.count <= 0) return;
  const int s = std::clamp(doc_.currentSample, 0, d.count - 1);
  const float diff = x - d.temperature[s];
  const int k = doc_.kind[std::clamp(doc_.currentSegment, 0, kMaxPoints - 1)];

  // Inside the window on both sides cuts a short segment. For example, demand 50, window ±2,
  // reading 49 gives diff -1, which is inside.
  if (diff < doc_.soakWindowPlus && -diff < doc_.soakWindowMinus && k == kShort) {
    CutShortSegment(doc_, x);
  }
  // previousElapsed is updated at the end of every running poll, so dt is the run time that passed
  // since the last one.
  const float dt = doc_.elapsedMinutes - doc_.previousElapsed;
  const bool holdable = dt > 0.0f && dt < kLongestHoldMinutes;
  // Outside the window, a guaranteed soak holds the timeline by dt, so run time does not advance
  // while the chamber is off its target.
  if ((diff > doc_.soakWindowPlus || -diff > doc_.soakWindowMinus) && k == kGuaranteedSoak && holdable) {
    HoldTimeline(dt);
  }
  const int inputs = hooks_.remoteInputs ? hooks_.remoteInputs() : 0;
  if ((inputs & kWaitA6InputBit) && k == kWaitA6 && holdable) HoldTimeline(dt);
  // The dew-point remedies come after the built-in rules and may hold the timeline as well.
  if (hooks_.dewPoint) hooks_.dewPoint->ApplyTimelineRules(*this, x);
  doc_.previousElapsed = doc_.elapsedMinutes;
}

// w is the part of the segment from sample s-1 to s still ahead. For example, times 10 and 20 with
// elapsed 15 give w 0.5; values 20 and 40 then give 40 - 0.5 × 20 = 30. Soaks and WAIT A6 segments
// keep w at 0 and hold the sample's value.
void RunEngine::ComputeSetPoints() {
  const DemandCurve& d = doc_.demand;
  if (d.count <= 0) return;
  const int s = std::clamp(doc_.currentSample, 0, d.count - 1);
  const int k = doc_.kind[std::clamp(doc_.currentSegment, 0, kMaxPoints - 1)];
  float w = 0.0f;
  if (s >= 1 && k != kGuaranteedSoak && k != kWaitA6) {
    const float span = d.time[s] - d.time[s - 1];
    // Two samples at one time (a profile of no length) have nothing to interpolate.
    if (span != 0.0f) w = 1.0f - (doc_.elapsedMinutes - d.time[s - 1]) / span;
  }
  // Off is a marker, not a temperature: a value between it and a real one (-140 on the
  // way from off to 20) would be sent to the controller as a set point. Across such a
  // step the current sample's value holds, as it does for the events.
  auto between = [&](const SampleArray& a) {
    // !(w > 0) also returns the sample's own value when w is NaN.
    if (!(w > 0.0f) || IsOff(a[s]) || IsOff(a[s - 1])) return a[s];
    return a[s] - w * (a[s] - a[s - 1]);
  };
  currentTempSP_ = between(d.temperature);
  currentVibrationSP_ = between(d.vibration);
  currentHumiditySP_ = between(d.humidity);
  currentEvents_ = d.events[s];

  // Only a change to a valid set writes the gains and signals the driver, so a set repeated on
  // every poll is sent once. An out-of-range set keeps the applied one.
  const int set = d.pidSet[s];
  if (set != doc_.appliedPidSet && set >= 0 && set < kPidSetCount) {
    doc_.appliedPidSet = set;
    driver_->pidP[4] = doc_.pidSets[set].P;
    driver_->pidI[4] = doc_.pidSets[set].I;
    driver_->pidD[4] = doc_.pidSets[set].D;
    driver_->applyPidEvent.Set();
  }
}

void RunEngine::ApplyRateLimiter() {
  // The defaults (-299.9 and 0) leave the limiter disabled.
  if (!(settings_.rateLimitRange > -299.0) || !(settings_.rateLimitPerMinute > 0.0)) return;
  const DemandCurve& d = doc_.demand;
  if (d.count <= 0) return;
  // The limiter slows a temperature set point; it never turns an off one on. A stopped
  // test (off since its stop) stays off, and an off demand is not ramped towards the
  // off marker. The next set point that is on starts the limiter afresh.
  if (IsOff(currentTempSP_)) {
    doc_.limitedTempTime = 0;
    return;
  }
  const float demand = d.temperature[std::clamp(doc_.currentSample, 0, d.count - 1)];
  // Microseconds × 10 gives 100 ns units; adding the offset moves the count from the Unix epoch to
  // file time.
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::microseconds>(clock_.Now().time_since_epoch()).count() * 10 +
      kFileTimeAtUnixEpoch;
  const double range = settings_.rateLimitRange;
  const double limit = settings_.rateLimitPerMinute;
  // The first limited poll starts no lower than the range. For example, range 20 with demand -40
  // starts at 20.
  if (doc_.limitedTempTime == 0) {
    doc_.limitedTempSP = static_cast<float>(std::max<double>(demand, range));
  } else {
    const double minutes = static_cast<double>(now - doc_.limitedTempTime) / kFileTimePerMinute;
    const double rate = (demand - doc_.limitedTempSP) / minutes;
    double next = demand;
    // Limiting applies only with the demand or the last value below the range. For example, range
    // 20, limit 2/min, last 20, demand -40, 0.5 min later: rate -120, so next is 20 - 0.5 × 2 =
    // 19. Above the range the demand passes straight through.
    if ((range > demand || doc_.limitedTempSP < range) && std::fabs(rate) > limit) {
      next = doc_.limitedTempSP + minutes * limit * (rate < 0 ? -1.0 : 1.0);
    }
    doc_.limitedTempSP = static_cast<float>(next);
  }
  // The time stamp is kept so the next poll measures its own interval.
  currentTempSP_ = doc_.limitedTempSP;
  doc_.limitedTempTime = now;
}

// Converts the set points from shown units to base units. Both temperature channels share one off
// flag. Events are cleared when none are on, and the deviation comes from the current sample, or 0
// when there is no curve.
void RunEngine::WriteRequests() {
  controllers::CSerialController& drv = *driver_;
  const config::UnitFactors& units = doc_.context().units;
  using config::Quantity;
  const DemandCurve& d = doc_.demand;
  drv.tempSPRequest = static_cast<float>(units.ToBase(Quantity::Temperature, currentTempSP_));
  drv.humiditySPRequest = static_cast<float>(currentHumiditySP_ * units.Factor(Quantity::Humidity));
  drv.vibrationSPRequest = static_cast<float>(currentVibrationSP_ * units.Factor(Quantity::Acceleration));
  drv.eventsRequest = currentEvents_;
  const int tempOff = IsOff(currentTempSP_) ? 1 : 0;
  drv.tempOffRequest[0] = tempOff;
  drv.tempOffRequest[1] = tempOff;
  drv.vibrationOffRequest = IsOff(currentVibrationSP_) ? 1 : 0;
  drv.humidityOffRequest = IsOff(currentHumiditySP_) ? 1 : 0;
  drv.clearEventsRequest = currentEvents_ == 0 ? 1 : 0;
  drv.controlModeRequest = doc_.controlLoop == 0 ? 1 : 0;
  drv.tempDeviation = d.count > 0 ? d.deviation[std::clamp(doc_.currentSample, 0, d.count - 1)] : 0.0f;
}

// On the decoded controller kind, the lowest set bit of each word picks its text as base + bit.
// Other kinds record the generic code when a word is non-zero, unless the edition ignores alarm
// words.
void RunEngine::RecordControllerAlarms() {
  controllers::CSerialController& drv = *driver_;
  const int word1 = drv.alarmWord1.load();
  const int word2 = drv.alarmWord2.load();
  if (drv.controllerKind.load() == kTiraControllerKind) {
    if (const int bit = LowestSetBit(word1); bit >= 0) {
      RecordStopCode(doc_, stopcode::kControllerAlarm1, -1, kTiraAlarm1StringBase + bit);
    }
    if (const int bit = LowestSetBit(word2); bit >= 0) {
      RecordStopCode(doc_, stopcode::kControllerAlarm2, -1, kTiraAlarm2StringBase + bit);
    }
    return;
  }
  if (settings_.vendor == kEditionWithoutAlarmWords) return;
  if (word1 != 0) RecordStopCode(doc_, stopcode::kControllerAlarm1);
  if (word2 != 0) RecordStopCode(doc_, stopcode::kControllerAlarm2);
}

}  // namespace kelvora::chamber
