// Row operations and cell edits of the segment table, and the one-line segment text.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "chamber/ChamberDoc.h"
#include "chamber/TimeText.h"
#include "platform/Text.h"

namespace kelvora::chamber {

namespace {

// Every per-point array moves as one row, so a point keeps all its values after an edit.
template <typename Fn>
void ForEachPointArray(ChamberProfile& p, Fn&& fn) {
  // A per-point array left out of this list would not move with its row on insert or delete.
  fn(p.time);
  fn(p.temperature);
  fn(p.deviation);
  fn(p.humidity);
  fn(p.vibration);
  fn(p.events);
  fn(p.kind);
  fn(p.loopCount);
  fn(p.loopFrom);
  fn(p.pidSet);
  fn(p.vibTestName);
}

// Mean of two neighbours; with an off neighbour the inserted point keeps the copied value
// rather than a made-up set point halfway to the off marker.
float MeanOrKeep(float kept, float before, float after) {
  // Example: before 20 and after 40 give 30; an off neighbour gives back the copied value.
  if (IsOff(before) || IsOff(after)) return kept;
  return (before + after) / 2.0f;
}

}  // namespace

bool CChamberDoc::InsertPoint(int after) {
  if (pointCount >= maxPoints) {
    Say("Already have the maximum number of segments allowed", "Notice");
    return false;
  }
  // The new point goes after an existing one, so after = pointCount - 1 appends at the end, but
  // nothing can go before point 0.
  if (after < 0 || after >= pointCount) return false;
  const int fresh = after + 1;
  ForEachPointArray(*this, [&](auto& a) {
    // Shifts rows fresh..pointCount-1 up by one, then copies row after into the gap, so the new
    // point starts as a copy of its predecessor.
    std::copy_backward(a.begin() + fresh, a.begin() + pointCount, a.begin() + pointCount + 1);
    a[fresh] = a[after];
  });
  ++pointCount;
  // Averaging happens only when a point follows the new one. Example: after = 1 with 3 points
  // gives fresh = 2, averaged between rows 1 and 3. A point appended at the end stays an exact
  // copy.
  if (fresh < pointCount - 1) {
    temperature[fresh] = MeanOrKeep(temperature[fresh], temperature[after], temperature[fresh + 1]);
    vibration[fresh] = MeanOrKeep(vibration[fresh], vibration[after], vibration[fresh + 1]);
    humidity[fresh] = MeanOrKeep(humidity[fresh], humidity[after], humidity[fresh + 1]);
  }
  BuildDemandCurve();
  SetModified();
  return true;
}

bool CChamberDoc::DeletePoint(int index) {
  if (pointCount <= 2) {
    Say("This is the only segment, you may not delete it", "Notice");
    return false;
  }
  if (index < 0 || index >= pointCount) return false;
  ForEachPointArray(*this, [&](auto& a) {
    std::copy(a.begin() + index + 1, a.begin() + pointCount, a.begin() + index);
    // The vacated last row is value-initialized, so no stale values remain beyond pointCount.
    a[pointCount - 1] = {};
  });
  --pointCount;
  // Keeps the selection inside the shorter table.
  currentPoint = std::clamp(currentPoint, 0, pointCount - 1);
  BuildDemandCurve();
  SetModified();
  return true;
}

bool CChamberDoc::SetPointText(PointField field, int k, std::string_view text) {
  // Bounded by the array size, not by pointCount, so cells beyond the current rows can also be
  // edited.
  if (k < 0 || k >= kMaxPoints) return false;
  float value = 0.0f;
  std::string trimmed(text);
  trimmed.erase(0, trimmed.find_first_not_of(" \t"));
  // For blank text, the first erase empties the string. find_last_not_of then returns npos, and
  // npos + 1 wraps to 0, which erases nothing, so blank input reads as 0.
  trimmed.erase(trimmed.find_last_not_of(" \t") + 1);
  if (platform::EqualsNoCase(trimmed, "off")) {
    value = kOffMarker;
  } else {
    // Read like the platform's text-to-number: the leading number, 0 when there is none.
    value = static_cast<float>(std::strtod(trimmed.c_str(), nullptr));
    // An infinite or NaN result is refused and no field changes.
    if (!std::isfinite(value)) return false;
  }
  switch (field) {
    case PointField::Time: time[k] = std::max(value, 0.0f); break;
    case PointField::Temperature: temperature[k] = value; break;
    case PointField::Deviation: deviation[k] = value; break;
    case PointField::Humidity: humidity[k] = value; break;
    case PointField::Vibration: vibration[k] = value; break;
  }
  BuildDemandCurve();
  SetModified();
  return true;
}

bool CChamberDoc::SetSegmentRate(RateQuantity quantity, int k, float ratePerMinute) {
  // k names the segment that ends at point k, so point 0 has no rate.
  if (k < 1 || k >= pointCount) return false;
  const auto& values = quantity == RateQuantity::Temperature ? temperature : humidity;
  if (IsOff(values[k - 1]) || IsOff(values[k])) return false;
  const float change = std::fabs(values[k] - values[k - 1]);
  // Negated comparisons also reject a NaN rate. A flat segment has no change from which to derive
  // a duration.
  if (!(ratePerMinute > 0.0f) || !(change > 0.0f)) return false;
  // Example: 20 to 80 at 2 per minute gives 30 minutes.
  time[k] = change / ratePerMinute;
  BuildDemandCurve();
  SetModified();
  return true;
}

std::string CChamberDoc::SegmentText(int k) const {
  if (k < 0 || k >= kMaxPoints) return {};
  if (kind[k] == kLoop) return "LOOP";
  const int from = k > 0 ? k - 1 : 0;
  double start = 0.0;
  // The start is the sum of the durations before k; the end adds k's own duration.
  for (int i = 0; i < k; ++i) start += time[i];
  const double end = start + time[k];
  const std::string& tUnit = context_.units.names[1];
  const std::string& aUnit = context_.units.names[0];
  char text[256];
  std::snprintf(text, sizeof text, "%s TO %s %3.0f%s TO %3.0f%s %2.0f%s TO %2.0f%s",
                RunClockText(start).c_str(), RunClockText(end).c_str(), temperature[from],
                tUnit.c_str(), temperature[k], tUnit.c_str(), vibration[from], aUnit.c_str(),
                vibration[k], aUnit.c_str());
  return text;
}

}  // namespace kelvora::chamber
