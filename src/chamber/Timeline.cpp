#include "chamber/Timeline.h"

#include <algorithm>

#include "chamber/ChamberDoc.h"
#include "chamber/DemandSamples.h"

namespace kelvora::chamber {
namespace {

// Moves samples from..D-1 down to `to`.. in every demand array but the time axis, and
// lowers their segment ends by `shift`; D shrinks by from - to.
void SlideDown(CChamberDoc& doc, int from, int to, float shift) {
  DemandCurve& d = doc.demand;
  for (int src = from, dst = to; src < d.count; ++src, ++dst) {
    CopyDemandSample(d, src, dst);
    d.segmentEnd[dst] -= shift;
  }
  d.count -= from - to;
}

bool CurrentSampleValid(const CChamberDoc& doc) {
  return doc.currentSample >= 0 && doc.currentSample < doc.demand.count;
}

}  // namespace

void HoldTimeline(CChamberDoc& doc, float dtMinutes) {
  if (!CurrentSampleValid(doc)) return;
  DemandCurve& d = doc.demand;
  for (int j = doc.currentSample; j < d.count; ++j) {
    d.time[j] += dtMinutes;
    d.segmentEnd[j] += dtMinutes;
  }
  doc.totalMinutes += dtMinutes;
}

float CutShortSegment(CChamberDoc& doc, float x) {
  if (!CurrentSampleValid(doc)) return 0.0f;
  DemandCurve& d = doc.demand;
  const int s = doc.currentSample;
  if (s >= d.count - 1) return 0.0f;
  const float end = d.segmentEnd[s];
  int i = s + 1;
  float last = 0.0f;
  while (i < d.count && d.time[i] < end && last > -doc.soakWindowMinus && last < doc.soakWindowPlus) {
    last = x - d.temperature[i];
    ++i;
  }
  // Past the last sample the axis ends at the last sample's time.
  const float cut = d.time[std::min(i, d.count - 1)] - d.time[s + 1];
  if (i == s + 1) return 0.0f;
  d.segmentEnd[s] -= cut;
  SlideDown(doc, i, s + 1, cut);
  doc.totalMinutes -= cut;
  return cut;
}

void AdvanceToNextSegment(CChamberDoc& doc) {
  if (!CurrentSampleValid(doc)) return;
  DemandCurve& d = doc.demand;
  const int s = doc.currentSample;
  const float e = d.segmentEnd[s];
  const float a = doc.elapsedMinutes;
  int i = s + 1;
  while (i < d.count && d.time[i] < e) ++i;
  if (i >= d.count) return;   // nothing after the current segment to move down
  SlideDown(doc, i, s, e - a);
}

int FirstSampleAtOrAfter(const CChamberDoc& doc, float minutes) {
  const int last = std::max(doc.demand.count - 1, 0);
  int j = 0;
  while (j < last && doc.demand.time[j] < minutes) ++j;
  return j;
}

}  // namespace kelvora::chamber
