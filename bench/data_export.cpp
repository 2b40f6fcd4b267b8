// The data exports of a full data file: 32 767 records of 16 temperature, 8 humidity
// and 16 vibration channels, as text and as a MAT file (built in memory, not written).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "chamber/ChamberDoc.h"
#include "output/MatExport.h"
#include "output/TextExport.h"

namespace {

using namespace kelvora;

std::unique_ptr<chamber::CChamberDoc> FullDocument() {
  auto doc = chamber::CreateChamberDoc({});
  doc->tempInUse.fill(1);
  doc->humidityInUse.fill(1);
  doc->vibInUse.fill(1);
  doc->recordCount = chamber::kMaxSamples;
  for (int i = 0; i < doc->recordCount; ++i) {
    doc->recordTime[i] = i / 60.0f;
    for (auto& a : doc->recordTemp) a[i] = 20.0f + std::sin(i * 0.001f) * 30.0f;
    for (auto& a : doc->recordHumidity) a[i] = 55.5f;
    for (auto& a : doc->recordVibRms) a[i] = 1.0f + i * 1e-5f;
  }
  return doc;
}

void BM_TextExportFullFile(benchmark::State& state) {
  const auto doc = FullDocument();
  for (auto _ : state) benchmark::DoNotOptimize(output::BuildTextExport(*doc, true)->size());
}
BENCHMARK(BM_TextExportFullFile)->Unit(benchmark::kMillisecond);

void BM_MatExportFullFile(benchmark::State& state) {
  const auto doc = FullDocument();
  for (auto _ : state) benchmark::DoNotOptimize(output::BuildMatExport(*doc)->size());
}
BENCHMARK(BM_MatExportFullFile)->Unit(benchmark::kMillisecond);

}  // namespace
