#pragma once

#include "chamber/ChamberDoc.h"

namespace kelvora::chamber {

// Copies demand sample `from` over sample `to` in every demand array but the time axis;
// growing, thinning and sliding the curve all move whole samples this way.
inline void CopyDemandSample(DemandCurve& d, int from, int to) {
  d.temperature[to] = d.temperature[from];
  d.humidity[to] = d.humidity[from];
  d.vibration[to] = d.vibration[from];
  d.events[to] = d.events[from];
  d.pidSet[to] = d.pidSet[from];
  d.deviation[to] = d.deviation[from];
  d.marker[to] = d.marker[from];
  d.segment[to] = d.segment[from];
  d.segmentEnd[to] = d.segmentEnd[from];
}

}  // namespace kelvora::chamber
