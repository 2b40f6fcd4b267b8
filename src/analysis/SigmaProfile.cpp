#include "analysis/SigmaProfile.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kelvora::analysis {
namespace {

// floor(centre + 16 peak / rms + 0.5) limited to 0..bins-1. Limited first, so that
// truncation is the floor and no call to floor is needed.
int PeakBin(double peak, double rms, double centre, int bins) {
  const double bin = centre + 16.0 * (peak / rms) + 0.5;
  if (bin >= 0.0) return bin >= bins ? bins - 1 : static_cast<int>(bin);
  // Before the first block has an RMS level, 0/0 has no bin: a zero peak is the centre.
  if (std::isnan(bin)) return static_cast<int>(centre + 0.5);
  return 0;
}

// A walk over part of a block that starts at the first sample of a half-cycle.
struct Walk {
  size_t at = 0;     // next sample
  size_t end = 0;
  float peak = 0.0f;
  bool positive = false;
  size_t changes = 0;
  size_t firstChange = 0;
  size_t lastChange = 0;

  void Start(const float* x, size_t begin, size_t stop) {
    at = begin + 1;
    end = stop;
    peak = x[begin];
    positive = x[begin] > 0.0f;
  }
  template <typename Count>
  void Step(const float* x, Count& count) {
    const float value = x[at];
    const bool isPositive = value > 0.0f;
    if (isPositive != positive) [[unlikely]] {
      count(peak);
      if (changes == 0) firstChange = at;
      lastChange = at;
      ++changes;
      positive = isPositive;
      peak = value;
    } else {
      peak = std::fabs(value) > std::fabs(peak) ? value : peak;
    }
    ++at;
  }
};

}  // namespace

void CountHalfCyclePeaks(std::span<const float> block, double rms, double sampleRate,
                         std::span<float> histogram) {
  std::fill(histogram.begin(), histogram.end(), 0.0f);
  const int bins = static_cast<int>(histogram.size());
  if (bins == 0 || block.empty()) return;
  const double centre = bins / 2.0;
  float* counts = histogram.data();
  auto count = [&](float peak) { counts[PeakBin(peak, rms, centre, bins)] += 1.0f; };
  const float* x = block.data();
  const size_t n = block.size();

  // Sample after sample, each peak comparison waits on the one before. So the block is
  // walked in kPieces pieces side by side, each cut at a sign change: every half-cycle
  // then lies in one piece, and a piece's last one ends at the next piece's first sample.
  constexpr size_t kPieces = 4;
  constexpr size_t kShortestPiece = 256;
  auto changesAt = [&](size_t j) { return (x[j] > 0.0f) != (x[j - 1] > 0.0f); };
  std::array<size_t, kPieces + 1> start{};
  start[kPieces] = n;
  size_t pieces = n >= kPieces * kShortestPiece ? kPieces : 1;
  for (size_t k = 1; k < pieces; ++k) {
    size_t j = std::max(k * n / kPieces, start[k - 1] + 1);
    while (j < n && !changesAt(j)) ++j;
    start[k] = j;
    // Too few changes to cut the block: walk it whole.
    if (j >= n) pieces = 1;
  }
  if (pieces == 1) start[1] = n;

  std::array<Walk, kPieces> walks;
  for (size_t k = 0; k < pieces; ++k) walks[k].Start(x, start[k], start[k + 1]);
  if (pieces == kPieces) {
    size_t common = n;
    for (size_t k = 0; k < kPieces; ++k) common = std::min(common, walks[k].end - walks[k].at);
    for (size_t i = 0; i < common; ++i) {
      for (size_t k = 0; k < kPieces; ++k) walks[k].Step(x, count);
    }
  }
  size_t changes = 0;
  size_t firstChange = 0;
  size_t lastChange = 0;
  auto change = [&](size_t at) {
    if (changes == 0) firstChange = at;
    lastChange = at;
    ++changes;
  };
  for (size_t k = 0; k < pieces; ++k) {
    Walk& walk = walks[k];
    while (walk.at < walk.end) walk.Step(x, count);
    if (walk.changes > 0) {
      change(walk.firstChange);
      lastChange = walk.lastChange;
      changes += walk.changes - 1;
    }
    // The half-cycle open at the piece's end ends at the next piece's start.
    if (walk.end < n) {
      count(walk.peak);
      change(walk.end);
    }
  }
  const double samples =
      changes >= 2 ? static_cast<double>(lastChange - firstChange) : static_cast<double>(n);
  const float perSecond = static_cast<float>(sampleRate / samples);
  for (float& bin : histogram) bin *= perSecond;
}

double FatigueRate(std::span<const float> histogram, double rms, double scale, double beta) {
  const double centre = static_cast<double>(histogram.size()) / 2.0;
  // Most bins of a block are empty, and the power is the costly part. An empty pair adds
  // nothing as long as no power is infinite or not a number (0 times either is not 0);
  // the power of the level is monotonic in it, so the lowest and highest levels tell.
  const bool finitePowers = std::isfinite(std::pow(rms * scale / 16.0, beta)) &&
                            std::isfinite(std::pow(rms * scale * centre / 16.0, beta));
  double rate = 0.0;
  for (int k = 1; k < centre; ++k) {
    const auto below = static_cast<size_t>(centre - k);
    const auto above = static_cast<size_t>(centre + k);
    const double count = static_cast<double>(histogram[below]) + histogram[above];
    if (count == 0.0 && finitePowers) continue;
    const double level = rms * scale * k / 16.0;
    rate += std::pow(level, beta) * count;
  }
  return rate;
}

}  // namespace kelvora::analysis
