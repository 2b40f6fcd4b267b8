// The whole per-block path of the vibration input: 16 channels of 65536 samples at
// 51200 Hz (a block every 1.28 s) copied from the device's buffer of doubles into the
// analysis' float blocks, calibrated, and analysed; on the calling thread alone, and
// shared out over a pool of two threads (this machine's two cores). Wall time counts
// here (the work is spread over threads), so repeat the run and compare minima: the
// machine is shared. "blockPercent" is the time as a percentage of the block duration;
// the target is below 0.5 %. The call blocks its caller for the whole time, so the same
// figure is what the user-interface thread waits per block.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>

#include "VibrationSignal.h"
#include "analysis/AnalysisState.h"
#include "platform/WorkerPool.h"

namespace {

using kelvora::bench::kBlock;
using kelvora::bench::kBlockSeconds;
using kelvora::bench::kChannels;

// The device buffer: doubles, channel after channel, as the acquisition fills it.
std::vector<double> DeviceBuffer() {
  std::vector<double> buffer;
  buffer.reserve(static_cast<size_t>(kChannels) * kBlock);
  for (int c = 0; c < kChannels; ++c) {
    const std::vector<float> x = kelvora::bench::Signal(c);
    buffer.insert(buffer.end(), x.begin(), x.end());
  }
  return buffer;
}

// The calibration of one channel: offsets removed, scaled to the shown unit, and the
// block's mean carried into the running DC offset.
struct Calibration {
  std::array<double, kChannels> dcOffset{};
  std::array<double, kChannels> offsetMv{};
  std::array<double, kChannels> scale{};
};

void CopyAndScale(const double* source, float* block, Calibration& cal, int c) {
  const auto k = static_cast<size_t>(c);
  double sum = 0.0;
  const double shift = cal.dcOffset[k] + cal.offsetMv[k] / 1000.0;
  const double s = cal.scale[k];
  for (int i = 0; i < kBlock; ++i) {
    sum += source[i];
    block[i] = static_cast<float>((source[i] - shift) * s);
  }
  cal.dcOffset[k] = 0.8 * cal.dcOffset[k] + 0.2 * sum / kBlock;
}

void BlockPath(benchmark::State& state, int threads) {
  kelvora::platform::WorkerPool pool(threads);
  kelvora::analysis::AnalysisState analysis;
  if (!analysis.Configure(kelvora::bench::BlockSettings()) || !analysis.UseWorkers(threads > 1 ? &pool : nullptr)) {
    state.SkipWithError("out of memory");
    return;
  }
  const std::vector<double> device = DeviceBuffer();
  Calibration cal;
  cal.scale.fill(1000.0 / 100.0);   // 100 mV/G
  auto step = [&] {
    for (int c = 0; c < kChannels; ++c) {
      CopyAndScale(device.data() + static_cast<size_t>(c) * kBlock, analysis.Samples(c).data(), cal, c);
    }
    analysis.ProcessBlock();
  };
  step();   // the first block has no RMS yet
  for (auto _ : state) {
    step();
    benchmark::DoNotOptimize(analysis.Readings(0).rms);
  }
  state.counters["blockPercent"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kBlockSeconds / 100.0,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BlockPathOneThread(benchmark::State& state) { BlockPath(state, 1); }
BENCHMARK(BM_BlockPathOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BlockPathTwoThreads(benchmark::State& state) { BlockPath(state, 2); }
BENCHMARK(BM_BlockPathTwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
