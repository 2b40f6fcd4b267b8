// The simulated accelerometers' cost: one acquisition block of 16 channels of 65536
// samples at 51200 Hz (1.28 s of signal), made as the simulated device makes it when the
// block is read. "xRealTime" is how many times faster than the signal arrives it is made,
// which bounds how fast a dry run with accelerometers can go. Rates are over CPU time.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "daq/VibrationSignal.h"

namespace {

constexpr int kChannels = 16;
constexpr int kBlock = 65536;
constexpr double kRate = 51200.0;
constexpr double kBlockSeconds = kBlock / kRate;

void Block(benchmark::State& state, const char* spectrum) {
  std::vector<std::unique_ptr<kelvora::daq::VibrationSignal>> channels;
  for (int c = 0; c < kChannels; ++c) {
    channels.push_back(std::make_unique<kelvora::daq::VibrationSignal>(
        1.0, *kelvora::daq::ParseVibrationSpectrum(spectrum), 0.1, static_cast<std::uint64_t>(c)));
  }
  std::vector<double> out(kBlock);
  std::uint64_t first = 0;
  for (auto _ : state) {
    for (auto& channel : channels) channel->Fill(first, kRate, out);
    benchmark::DoNotOptimize(out.data());
    first += kBlock;
  }
  state.counters["xRealTime"] =
      benchmark::Counter(kBlockSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RandomBlock(benchmark::State& state) { Block(state, "random"); }
void BM_SineBlock(benchmark::State& state) { Block(state, "sine 100"); }

BENCHMARK(BM_RandomBlock)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_SineBlock)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
