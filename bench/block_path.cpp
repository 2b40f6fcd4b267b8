// The whole per-block path of the vibration input as the I/O update runs it: 16
// channels of 65536 samples at 51200 Hz (a block every 1.28 s) copied from the device's
// buffer of doubles into the document's blocks as floats, calibrated (ScaleBlock), and
// analysed by the document's block analysis; with its channels on the calling thread
// alone, and shared out over two threads (this machine's two cores). Wall time counts
// here (the work is spread over threads), so repeat the run and compare minima: the
// machine is shared. "blockPercent" is the time as a percentage of the block duration;
// the target is below 0.5 %.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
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

// A document with 16 channels in use, its block analysis, and the device's block.
struct PathFixture {
  explicit PathFixture(int threads) : analysis(threads), device(DeviceBuffer()) {
    using namespace kelvora;
    const analysis::AnalysisSettings s = bench::BlockSettings();
    doc->sampleRate = static_cast<float>(s.sampleRate);
    doc->blockLength = s.blockLength;
    doc->spectrumLength = s.lines;
    doc->psdAveraging = s.psdAveraging;
    doc->vibInUse.fill(1);
  }
  // The copy into the document's blocks and the calibration.
  void TakeBlock() {
    for (int c = 0; c < kChannels; ++c) {
      const double* from = device.data() + static_cast<size_t>(c) * kBlock;
      float* to = doc->vibBlock[static_cast<size_t>(c)].data();
      std::transform(from, from + kBlock, to, [](double v) { return static_cast<float>(v); });
      kelvora::daq::ScaleBlock({to, kBlock}, scaling, 1.0, dcOffset[static_cast<size_t>(c)]);
    }
  }

  kelvora::chamber::ChamberDocContext context;
  std::unique_ptr<kelvora::chamber::CChamberDoc> doc = kelvora::chamber::CreateChamberDoc(context);
  kelvora::chamber::BlockAnalysis analysis;
  std::vector<double> device;
  kelvora::daq::ChannelScaling scaling{1.0, 0.5, 100.0};
  std::array<double, kChannels> dcOffset{};
};

void SetBlockPercent(benchmark::State& state) {
  state.counters["blockPercent"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kBlockSeconds / 100.0,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BlockPath(benchmark::State& state, int threads) {
  PathFixture f(threads);
  auto block = [&f] {
    f.TakeBlock();
    return f.analysis.Process(*f.doc, 0.0, 0);
  };
  if (!block()) {   // the first block has no RMS yet
    state.SkipWithError("out of memory");
    return;
  }
  for (auto _ : state) {
    block();
    benchmark::DoNotOptimize(f.doc->lastVibRms[0]);
  }
  SetBlockPercent(state);
}

// What the I/O update holds the user-interface thread for: the tick that takes a new
// block (copy, calibration and the first four channels' analysis), and each of the
// following ticks (four channels more). The aim is below 5 ms per tick.
constexpr int kChannelsPerTick = 4;

void BM_TickWithNewBlockTwoThreads(benchmark::State& state) {
  PathFixture f(2);
  f.TakeBlock();
  f.analysis.Process(*f.doc, 0.0, 0);   // sets the analysis up outside the timing
  for (auto _ : state) {
    f.TakeBlock();
    f.analysis.Start(*f.doc, 0.0, 0);
    f.analysis.Continue(*f.doc, kChannelsPerTick);
    state.PauseTiming();
    f.analysis.Continue(*f.doc, kChannels);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TickWithNewBlockTwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FollowingTickTwoThreads(benchmark::State& state) {
  PathFixture f(2);
  f.TakeBlock();
  f.analysis.Process(*f.doc, 0.0, 0);
  for (auto _ : state) {
    if (!f.analysis.Pending()) {
      state.PauseTiming();
      f.TakeBlock();
      f.analysis.Start(*f.doc, 0.0, 0);
      state.ResumeTiming();
    }
    f.analysis.Continue(*f.doc, kChannelsPerTick);
  }
}
BENCHMARK(BM_FollowingTickTwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BlockPathOneThread(benchmark::State& state) { BlockPath(state, 1); }
BENCHMARK(BM_BlockPathOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BlockPathTwoThreads(benchmark::State& state) { BlockPath(state, 2); }
BENCHMARK(BM_BlockPathTwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
