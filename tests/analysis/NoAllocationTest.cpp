// Processing a block must not allocate: the acquisition runs it for every block of a
// test that may last weeks. Counted through the global operator new of this program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "AnalysisTestSupport.h"
#include "analysis/AnalysisState.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace kelvora::analysis {
namespace {

TEST(NoAllocation, ProcessingBlocksAllocatesNothing) {
  for (FatigueSource source : {FatigueSource::Acceleration, FatigueSource::Velocity}) {
    AnalysisSettings s = testing::SmallSettings(4096);
    s.fatigueSource = source;
    s.psdAveraging = 50;
    s.rmsSmoothing = 0.3;
    s.channelEnabled[5] = false;
    AnalysisState state;
    ASSERT_TRUE(state.Configure(s));
    for (int c = 0; c < kMaxChannels; ++c) testing::FillNoise(state.Samples(c), static_cast<unsigned>(c));
    const long before = allocations.load();
    for (int block = 0; block < 3; ++block) state.ProcessBlock();
    state.ProcessAfterLoad();
    ASSERT_TRUE(state.Configure(s));   // same sizes: nothing rebuilt
    EXPECT_EQ(allocations.load() - before, 0);
  }
}

}  // namespace
}  // namespace kelvora::analysis
