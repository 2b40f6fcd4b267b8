// Building the demand curve of a full 200-point profile with loops and repeats.
#include <benchmark/benchmark.h>

#include "chamber/ChamberDoc.h"

using namespace kelvora;

namespace {

// Fills every one of the kMaxPoints profile points, so the curve is built from the largest profile
// the document holds.
std::unique_ptr<chamber::CChamberDoc> FullProfile(int repeats) {
  chamber::ChamberDocContext context;
  context.folders.data = "/nonexistent-kelvora-bench/";
  auto doc = chamber::CreateChamberDoc(context);
  doc->pointCount = chamber::kMaxPoints;
  for (int k = 0; k < chamber::kMaxPoints; ++k) {
    // Segment times cycle through 1 to 7 minutes: k = 0 gives 1, k = 6 gives 7, k = 7 gives 1
    // again.
    doc->time[k] = 1.0f + static_cast<float>(k % 7);
    doc->temperature[k] = -40.0f + static_cast<float>((k * 37) % 200);
    doc->humidity[k] = 20.0f + static_cast<float>(k % 60);
    // Points 0, 11, 22 and so on take kOffMarker in place of a vibration level.
    doc->vibration[k] = k % 11 == 0 ? chamber::kOffMarker : 0.1f * static_cast<float>(k % 30);
    doc->events[k] = k & 0xFF;
    doc->pidSet[k] = k % 5;
    // Every 20th point loops back over the ten before it, three passes.
    if (k % 20 == 19) {
      doc->kind[k] = chamber::kLoop;
      // k = 19 loops from point 9 and k = 39 from point 29; the loop point's own time is then set
      // to zero.
      doc->loopFrom[k] = k - 10;
      doc->loopCount[k] = 3;
      doc->time[k] = 0.0f;
    }
  }
  doc->kind[30] = chamber::kStartVib;
  doc->kind[120] = chamber::kStopVib;
  doc->repeatCount = repeats;
  return doc;
}

void BM_BuildDemandCurve(benchmark::State& state) {
  auto doc = FullProfile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    doc->BuildDemandCurve();
    // Reads the last sample, so BuildDemandCurve must leave count at one or more.
    benchmark::DoNotOptimize(doc->demand.temperature[doc->demand.count - 1]);
  }
  state.counters["samples"] = doc->demand.count;
  state.counters["minutes"] = doc->totalMinutes;
}
// Repeat counts of 1, 10 and 1000 show how build time grows with the repeats.
BENCHMARK(BM_BuildDemandCurve)->Arg(1)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_TotalTimeMinutes(benchmark::State& state) {
  auto doc = FullProfile(10);
  for (auto _ : state) benchmark::DoNotOptimize(doc->TotalTimeMinutes());
}
BENCHMARK(BM_TotalTimeMinutes)->Unit(benchmark::kMicrosecond);

}  // namespace
