#pragma once
// The protective limits of a chamber test: the check that stops a test when a
// temperature, humidity or vibration reading leaves its limits, and the limits page's
// rule for the values an operator types. Readings and limits are in shown units.
#include "chamber/RunHooks.h"

namespace kelvora::chamber {

class CChamberDoc;

namespace stopcode {
// Limit stops; each channel has its own code (and text) except humidity.
inline constexpr int kVibrationHighLimit = 0x270E;           // + vibration channel 0..15
inline constexpr int kVibrationControllerHighLimit = 0x271E;
inline constexpr int kTempHighLimit = 0x271F;                // + temperature channel 0..15
inline constexpr int kTempLowLimit = 0x272F;                 // + temperature channel 0..15
inline constexpr int kHumidityHighLimit = 0x2741;            // every humidity channel
}  // namespace stopcode

// True for the stop codes the limit check returns.
bool IsLimitStopCode(int code);

// The stop code of the first reading outside its limits, or 0. The low temperature limit
// is checked even while stopped; the rest only while running. A reading equal to its
// limit is inside it. `edition` is the "Vendor" value: edition 3 has no vibration limit.
int CheckLimits(const CChamberDoc& doc, bool running, int edition);

// The four values of the limits page as typed.
struct LimitValues {
  float tempLow = -9999.9f;
  float tempHigh = 9999.9f;
  float humidityHigh = 100.0f;
  float vibHigh = 9999.9f;
};

// The limits page's apply: each value is clamped to -9999.9..9999.9, and editions 3 and
// 4 (where the vibration application watches vibration) keep no vibration limit. Every
// value that changes marks the document modified. Returns whether any changed.
bool ApplyLimitsPage(CChamberDoc& doc, const LimitValues& typed, int edition);

// The run engine's seam, checking the document it was made for.
class DocumentLimitCheck final : public LimitCheck {
 public:
  DocumentLimitCheck(const CChamberDoc& doc, int edition) : doc_(doc), edition_(edition) {}
  int CheckLimits(int runState) override;

 private:
  const CChamberDoc& doc_;
  int edition_;
};

}  // namespace kelvora::chamber
