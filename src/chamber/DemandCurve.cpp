// Expansion of the profile into the demand curve, the profile length, and the growth
// and thinning of the demand arrays.
#include <algorithm>
#include <cmath>
#include <vector>

#include "chamber/ChamberDoc.h"
#include "chamber/DemandSamples.h"
#include "platform/Log.h"

namespace kelvora::chamber {

namespace {

// A LOOP only jumps to a point of the profile; anything else is passed over.
bool LoopTargetValid(int loopFrom, int pointCount) { return loopFrom >= 0 && loopFrom < pointCount; }

// If either end of a ramp is off, the whole ramp is off, so the marker value is never blended into
// real demand.
float Interpolate(float start, float end, double h) {
  if (IsOff(start) || IsOff(end)) return kOffMarker;
  return static_cast<float>(start * (1.0 - h) + end * h);
}

void WarnWalkCut() {
  platform::LogWarning("profile walk stopped: loops and repeats exceed the step budget");
}

}  // namespace

// Sums point times along a walk that follows each LOOP back to loopFrom until its pass counter
// reaches loopCount, then clears the counter so an enclosing loop can run it again. kMaxWalkSteps
// stops nested loops from walking without end.
double CChamberDoc::TotalTimeMinutes() const {
  const int n = std::clamp(pointCount, 0, kMaxPoints);
  std::array<std::uint32_t, kMaxPoints> passes{};
  double total = 0.0;
  long long steps = 0;
  for (int i = 0; i < n; ++i) {
    if (++steps > kMaxWalkSteps) {
      WarnWalkCut();
      break;
    }
    if (kind[i] == kLoop) {
      ++passes[i];
      if (passes[i] < loopCount[i]) {
        if (LoopTargetValid(loopFrom[i], n)) {
          i = loopFrom[i];
        } else {
          passes[i] = 0;
        }
      } else {
        passes[i] = 0;
      }
    }
    total += time[i];
  }
  // The walk is multiplied by repeatCount; a count of 0 or 1 means a single run.
  if (repeatCount > 1) total *= repeatCount;
  return total;
}

void CChamberDoc::BuildDemandCurve() {
  const int n = std::clamp(pointCount, 0, kMaxPoints);
  const double total = TotalTimeMinutes();
  totalMinutes = total;

  // Thirty samples per minute, kept between 500 and 29490. A 10-minute profile gives 300, which is
  // raised to 500; a 100-minute profile gives 3000; anything over 983.01 minutes is held at 29490.
  const double scaled = total * 30.0;
  int samples = 500;
  if (scaled > 29490.3) {
    samples = 29490;
  } else if (scaled >= 500.0) {
    samples = static_cast<int>(scaled);
  }
  SetDemandCount(samples);
  DemandCurve& d = demand;
  for (int j = 0; j < samples; ++j) {
    // Samples are evenly spaced, and the last one lands exactly on total.
    d.time[j] = static_cast<float>(j * total / (samples - 1));
  }

  std::array<std::uint32_t, kMaxPoints> passes{};
  double elapsed = 0.0;
  int marker = -1;
  int j = 0;
  long long steps = 0;
  bool cut = false;
  // Each repeat restarts the walk and its loop counters but keeps elapsed and j, so its samples
  // carry on along the one time axis.
  for (int r = 0; r < std::max(repeatCount, 1) && !cut; ++r) {
    passes.fill(0);
    int k = 0;
    while (k < n) {
      if (++steps > kMaxWalkSteps) {
        WarnWalkCut();
        cut = true;
        break;
      }
      if (kind[k] == kLoop && LoopTargetValid(loopFrom[k], n)) {
        // With loopCount 3, the jump is taken on passes 1 and 2, so the looped points play three
        // times before the walk moves past the LOOP.
        if (++passes[k] < loopCount[k]) {
          k = loopFrom[k];
          continue;
        }
        passes[k] = 0;
        ++k;
        continue;
      }
      if (kind[k] == kStartVib) {
        marker = k;
        ++k;
        continue;
      }
      if (kind[k] == kStopVib) {
        marker = -1;
        ++k;
        continue;
      }
      if (kind[k] == kLoop) {   // a LOOP without a valid target
        ++k;
        continue;
      }
      const double segmentEnd = elapsed + time[k];
      // Fills every sample that falls before this segment's end; a segment of zero time gets no
      // samples.
      while (j < samples && d.time[j] < segmentEnd) {
        // The first point and zero-time points have no ramp, so they take their own values.
        // Otherwise h is the fraction of the segment passed: 3 minutes into a 12-minute ramp from
        // 20 to 60 gives h = 0.25 and a value of 30.
        if (k == 0 || time[k] <= 0.0f) {
          d.temperature[j] = temperature[k];
          d.humidity[j] = humidity[k];
          d.vibration[j] = vibration[k];
        } else {
          const double h = (d.time[j] - elapsed) / time[k];
          d.temperature[j] = Interpolate(temperature[k - 1], temperature[k], h);
          d.humidity[j] = Interpolate(humidity[k - 1], humidity[k], h);
          d.vibration[j] = Interpolate(vibration[k - 1], vibration[k], h);
        }
        d.events[j] = events[k];
        d.pidSet[j] = pidSet[k];
        d.deviation[j] = deviation[k];
        // The marker is the index of the last START VIB point, or -1 after a STOP VIB.
        d.marker[j] = marker;
        d.segment[j] = k;
        d.segmentEnd[j] = static_cast<float>(segmentEnd);
        ++j;
      }
      elapsed = segmentEnd;
      ++k;
    }
  }

  // When no sample was filled (no points, or only control points), sample 0 takes point 0's values
  // so the fill below has something to copy.
  if (j == 0) {
    d.temperature[0] = temperature[0];
    d.humidity[0] = humidity[0];
    d.vibration[0] = vibration[0];
    d.events[0] = events[0];
    d.pidSet[0] = pidSet[0];
    d.deviation[0] = deviation[0];
    d.marker[0] = -1;
    d.segment[0] = 0;
    d.segmentEnd[0] = 0.0f;
    d.time[0] = 0.0f;
    j = 1;
  }
  // The samples past the profile's end hold its last values.
  for (; j < samples; ++j) {
    CopyDemandSample(d, j - 1, j);
    d.segment[j] = std::max(n - 1, 0);
    d.segmentEnd[j] = static_cast<float>(elapsed);
  }
}

// While the requested count exceeds kMaxSamples, every second sample is dropped (sample i takes
// sample 2i) and currentSample is halved. The request then becomes the halved count plus 600. New
// samples step 0.1 apart in time and copy the current sample, or get off markers when the curve
// was empty.
void CChamberDoc::SetDemandCount(int n) {
  DemandCurve& d = demand;
  n = std::max(n, 0);
  while (n > kMaxSamples) {
    currentSample /= 2;
    d.count /= 2;
    for (int i = 1; i < d.count; ++i) {
      d.time[i] = d.time[2 * i];
      CopyDemandSample(d, 2 * i, i);
    }
    n = d.count + 600;
  }
  if (n > d.count) {
    const int from = d.count > 0 ? std::clamp(currentSample, 0, d.count - 1) : -1;
    for (int i = d.count; i < n; ++i) {
      d.time[i] = i > 0 ? d.time[i - 1] + 0.1f : 0.0f;
      if (from < 0) {
        d.temperature[i] = d.humidity[i] = d.vibration[i] = kOffMarker;
        d.pidSet[i] = 0;
        d.deviation[i] = 0.0f;
        d.events[i] = 0;
        d.marker[i] = -1;
        d.segment[i] = 0;
        d.segmentEnd[i] = 0.0f;
        continue;
      }
      CopyDemandSample(d, from, i);
    }
  }
  d.count = n;
}

}  // namespace kelvora::chamber
