// One acquisition block through the whole vibration analysis: 16 channels of 65536
// samples at 51200 Hz (1.28 s of signal). "xRealTime" is how many times faster than
// the signal arrives the work is done; "allocs" counts allocations per block. Beside
// it, the same 16 transforms by FFTW and by a plain radix-2 FFT, so the gain shows.
// Rates are taken over CPU time: the machine is shared and wall time says more about
// the neighbours than about this code.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <new>
#include <numbers>
#include <random>
#include <vector>

#include "VibrationSignal.h"
#include "analysis/AnalysisState.h"
#include "analysis/RealTransform.h"

namespace {

std::atomic<long> allocations{0};

using kelvora::bench::BlockSettings;
using kelvora::bench::kBlock;
using kelvora::bench::kBlockSeconds;
using kelvora::bench::kChannels;
using kelvora::bench::Signal;

void SetRealTime(benchmark::State& state) {
  state.counters["xRealTime"] =
      benchmark::Counter(kBlockSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_AnalysisBlock16x65536(benchmark::State& state) {
  kelvora::analysis::AnalysisState analysis;
  if (!analysis.Configure(BlockSettings())) {
    state.SkipWithError("out of memory");
    return;
  }
  std::vector<std::vector<float>> signals;
  for (int c = 0; c < kChannels; ++c) signals.push_back(Signal(c));
  for (int c = 0; c < kChannels; ++c) std::copy(signals[c].begin(), signals[c].end(), analysis.Samples(c).begin());
  analysis.ProcessBlock();   // the first block has no RMS yet
  const long before = allocations.load();
  for (auto _ : state) {
    state.PauseTiming();
    // The acquisition writes a fresh block before every run.
    for (int c = 0; c < kChannels; ++c) std::copy(signals[c].begin(), signals[c].end(), analysis.Samples(c).begin());
    state.ResumeTiming();
    analysis.ProcessBlock();
    benchmark::DoNotOptimize(analysis.Readings(0).rms);
  }
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
  SetRealTime(state);
}
BENCHMARK(BM_AnalysisBlock16x65536)->Unit(benchmark::kMillisecond);

// The spectrum step alone (window, transform, PSD, band RMS, averaging): the part that
// an outside PSD estimate such as Welch's does too.
void BM_SpectrumStep16x65536(benchmark::State& state) {
  kelvora::analysis::AnalysisState analysis;
  if (!analysis.Configure(BlockSettings())) {
    state.SkipWithError("out of memory");
    return;
  }
  for (int c = 0; c < kChannels; ++c) {
    const auto x = Signal(c);
    std::copy(x.begin(), x.end(), analysis.Samples(c).begin());
  }
  for (auto _ : state) {
    analysis.UpdateSpectrum();
    benchmark::DoNotOptimize(analysis.Readings(0).rms);
  }
  SetRealTime(state);
}
BENCHMARK(BM_SpectrumStep16x65536)->Unit(benchmark::kMillisecond);

void BM_FftwTransform16x65536(benchmark::State& state) {
  kelvora::analysis::RealTransform transform(kBlock);
  std::vector<std::vector<float>> signals;
  for (int c = 0; c < kChannels; ++c) signals.push_back(Signal(c));
  for (auto _ : state) {
    for (int c = 0; c < kChannels; ++c) {
      std::copy(signals[c].begin(), signals[c].end(), transform.Input().begin());
      transform.Execute();
      benchmark::DoNotOptimize(transform.Output().data());
    }
  }
  SetRealTime(state);
}
BENCHMARK(BM_FftwTransform16x65536)->Unit(benchmark::kMillisecond);

// The textbook iterative radix-2 FFT (bit-reversal, then butterflies with a twiddle
// table), of the real block as complex values.
class Radix2 {
 public:
  explicit Radix2(int n) : n_(n), twiddle_(static_cast<size_t>(n / 2)), reversed_(static_cast<size_t>(n)) {
    for (int k = 0; k < n / 2; ++k) twiddle_[static_cast<size_t>(k)] = std::polar(1.0f, static_cast<float>(-2 * std::numbers::pi * k / n));
    int bits = 0;
    while ((1 << bits) < n) ++bits;
    for (int i = 0; i < n; ++i) {
      int r = 0;
      for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
      reversed_[static_cast<size_t>(i)] = r;
    }
  }
  void Run(const std::vector<float>& in, std::vector<std::complex<float>>& out) const {
    for (int i = 0; i < n_; ++i) out[static_cast<size_t>(reversed_[static_cast<size_t>(i)])] = in[static_cast<size_t>(i)];
    for (int size = 2; size <= n_; size *= 2) {
      const int half = size / 2;
      const int step = n_ / size;
      for (int start = 0; start < n_; start += size) {
        for (int k = 0; k < half; ++k) {
          const std::complex<float> t = twiddle_[static_cast<size_t>(k * step)] * out[static_cast<size_t>(start + k + half)];
          const std::complex<float> u = out[static_cast<size_t>(start + k)];
          out[static_cast<size_t>(start + k)] = u + t;
          out[static_cast<size_t>(start + k + half)] = u - t;
        }
      }
    }
  }

 private:
  int n_;
  std::vector<std::complex<float>> twiddle_;
  std::vector<int> reversed_;
};

void BM_Radix2Transform16x65536(benchmark::State& state) {
  const Radix2 fft(kBlock);
  std::vector<std::vector<float>> signals;
  for (int c = 0; c < kChannels; ++c) signals.push_back(Signal(c));
  std::vector<std::complex<float>> out(kBlock);
  for (auto _ : state) {
    for (int c = 0; c < kChannels; ++c) {
      fft.Run(signals[static_cast<size_t>(c)], out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  SetRealTime(state);
}
BENCHMARK(BM_Radix2Transform16x65536)->Unit(benchmark::kMillisecond);

}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
