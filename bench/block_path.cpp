// The whole per-block path of the vibration input as the I/O update runs it: 16
// channels of 65536 samples at 51200 Hz (a block every 1.28 s) copied from the device's
// buffer of doubles into the document's blocks as floats, calibrated (ScaleBlock), and
// analysed by the document's block analysis; with its channels on the calling thread
// alone, and shared out over two threads (this machine's two cores). Wall time counts
// here (the work is spread over threads), so repeat the run and compare minima: the
// machine is shared. "blockPercent" is the time as a percentage of the block duration;
// the target is below 0.5 %. The update runs on the user-interface thread and waits for
// the whole path, so the same figure is how long a tick with a new block takes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>

#include "VibrationSignal.h"
#include "chamber/BlockAnalysis.h"
#include "chamber/ChamberDoc.h"
#include "daq/BlockScaling.h"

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
    // Volts from a 100 mV/G accelerometer, on a small DC level.
    for (float v : x) buffer.push_back(0.1 * v + 0.02);
  }
  return buffer;
}

void BlockPath(benchmark::State& state, int threads) {
  using namespace kelvora;
  chamber::ChamberDocContext context;
  auto doc = chamber::CreateChamberDoc(context);
  const analysis::AnalysisSettings s = bench::BlockSettings();
  doc->sampleRate = static_cast<float>(s.sampleRate);
  doc->blockLength = s.blockLength;
  doc->spectrumLength = s.lines;
  doc->psdAveraging = s.psdAveraging;
  doc->vibInUse.fill(1);
  chamber::BlockAnalysis analysis(threads);
  const std::vector<double> device = DeviceBuffer();
  const daq::ChannelScaling scaling{1.0, 0.5, 100.0};
  std::array<double, kChannels> dcOffset{};
  auto block = [&] {
    for (int c = 0; c < kChannels; ++c) {
      const double* from = device.data() + static_cast<size_t>(c) * kBlock;
      float* to = doc->vibBlock[static_cast<size_t>(c)].data();
      std::transform(from, from + kBlock, to, [](double v) { return static_cast<float>(v); });
      daq::ScaleBlock({to, kBlock}, scaling, 1.0, dcOffset[static_cast<size_t>(c)]);
    }
    return analysis.Process(*doc, 0.0, 0);
  };
  if (!block()) {   // the first block has no RMS yet
    state.SkipWithError("out of memory");
    return;
  }
  for (auto _ : state) {
    block();
    benchmark::DoNotOptimize(doc->lastVibRms[0]);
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
