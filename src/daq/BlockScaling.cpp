#include "daq/BlockScaling.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <numeric>

namespace kelvora::daq {
namespace {

constexpr std::size_t kLanes = 8;
// Float lanes are folded into the double total this often, so a long block's mean
// keeps its precision.
constexpr std::size_t kFoldEvery = 1024;

}  // namespace

void ScaleBlock(std::span<float> block, const ChannelScaling& scaling, double unitFactor, double& dcOffset) {
  const std::size_t n = block.size();
  if (n == 0) return;
  const double divisor = scaling.gain * unitFactor * scaling.sensitivityMv;
  const double scale = divisor != 0.0 && std::isfinite(divisor) ? 1000.0 / divisor : 0.0;
  const float shift = static_cast<float>(dcOffset + scaling.offsetMv / 1000.0);
  const float s = static_cast<float>(scale);
  float* p = block.data();
  double sum = 0.0;
  std::size_t i = 0;
  // Independent lanes let the compiler vectorise the raw sum along with the scaling.
  while (i + kLanes <= n) {
    std::array<float, kLanes> lanes{};
    const std::size_t end = i + kFoldEvery <= n ? i + kFoldEvery : n - (n - i) % kLanes;
    for (; i < end; i += kLanes) {
      for (std::size_t k = 0; k < kLanes; ++k) {
        const float x = p[i + k];
        lanes[k] += x;
        p[i + k] = (x - shift) * s;
      }
    }
    sum += std::accumulate(lanes.begin(), lanes.end(), 0.0);
  }
  for (; i < n; ++i) {
    sum += p[i];
    p[i] = (p[i] - shift) * s;
  }
  dcOffset = 0.8 * dcOffset + 0.2 * (sum / static_cast<double>(n));
}

}  // namespace kelvora::daq
