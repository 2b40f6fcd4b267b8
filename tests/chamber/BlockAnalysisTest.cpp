// A block analysed a few channels at a time ends with the same readings as the block
// analysed at once, and only the channels analysed so far change on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "chamber/BlockAnalysis.h"
#include "chamber/ChamberDoc.h"

namespace kelvora::chamber {
namespace {

constexpr int kBlock = 4096;
constexpr double kRate = 10240.0;

void PrepareForAnalysis(CChamberDoc& doc) {
  doc.documentMode = 0;
  doc.sampleRate = static_cast<float>(kRate);
  doc.blockLength = kBlock;
  doc.spectrumLength = kBlock / 2;
  doc.bandLow = 10;
  doc.bandHigh = 5000;
  doc.vibInUse.fill(1);
  doc.vibInUse[5] = 0;
}

// Channel c: a sine of its own frequency and amplitude, changing a little per block.
void FillBlock(CChamberDoc& doc, int block) {
  for (int c = 0; c < kVibChannels; ++c) {
    float* x = doc.vibBlock[static_cast<std::size_t>(c)].data();
    const double amplitude = 0.5 + 0.1 * c + 0.01 * block;
    for (int i = 0; i < kBlock; ++i) {
      x[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * (200.0 + 37.0 * c) * i / kRate));
    }
  }
}

TEST(BlockAnalysis, SpreadOverCallsGivesTheReadingsOfOneCall) {
  CChamberDoc whole{ChamberDocContext{}};
  CChamberDoc spread{ChamberDocContext{}};
  PrepareForAnalysis(whole);
  PrepareForAnalysis(spread);
  BlockAnalysis atOnce(2);
  BlockAnalysis inParts(2);
  for (int block = 0; block < 3; ++block) {
    FillBlock(whole, block);
    FillBlock(spread, block);
    ASSERT_TRUE(atOnce.Process(whole, 0.0, 0));
    ASSERT_TRUE(inParts.Start(spread, 0.0, 0));
    const auto before = spread.lastVibRms;
    inParts.Continue(spread, 4);
    EXPECT_TRUE(inParts.Pending());
    // Channels 0..3 are done; the disabled channel 5 does not count, so 4, 6 and 7 are next.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(spread.lastVibRms[c], whole.lastVibRms[c]) << c;
    for (int c = 8; c < kVibChannels; ++c) EXPECT_EQ(spread.lastVibRms[c], before[c]) << c;
    int calls = 1;
    while (inParts.Pending()) {
      inParts.Continue(spread, 4);
      ++calls;
    }
    EXPECT_EQ(calls, 4);   // 15 channels in use, four per call
    for (int c = 0; c < kVibChannels; ++c) {
      const auto k = static_cast<std::size_t>(c);
      EXPECT_EQ(spread.lastVibRms[k], whole.lastVibRms[k]) << c;
      EXPECT_EQ(spread.lastFatigueRate[k], whole.lastFatigueRate[k]) << c;
      EXPECT_EQ(spread.lastVelocity[k], whole.lastVelocity[k]) << c;
      EXPECT_TRUE(std::equal(spread.spectrum[k].data(), spread.spectrum[k].data() + kBlock / 2,
                             whole.spectrum[k].data()))
          << c;
    }
  }
  EXPECT_GT(whole.lastVibRms[3], 0.1f);
  EXPECT_GT(whole.lastFatigueRate[3], 0.0f);
}

TEST(BlockAnalysis, ANewBlockFinishesTheOnePending) {
  CChamberDoc whole{ChamberDocContext{}};
  CChamberDoc spread{ChamberDocContext{}};
  PrepareForAnalysis(whole);
  PrepareForAnalysis(spread);
  BlockAnalysis atOnce(1);
  BlockAnalysis inParts(1);
  FillBlock(whole, 0);
  FillBlock(spread, 0);
  ASSERT_TRUE(atOnce.Process(whole, 0.0, 0));
  ASSERT_TRUE(inParts.Start(spread, 0.0, 0));
  inParts.Continue(spread, 2);
  // The next block overwrites the document's samples; the pending one was taken at Start.
  FillBlock(whole, 1);
  FillBlock(spread, 1);
  ASSERT_TRUE(atOnce.Process(whole, 0.0, 0));
  ASSERT_TRUE(inParts.Start(spread, 0.0, 0));
  inParts.Continue(spread, kVibChannels);
  EXPECT_FALSE(inParts.Pending());
  for (int c = 0; c < kVibChannels; ++c) {
    EXPECT_EQ(spread.lastVibRms[c], whole.lastVibRms[c]) << c;
    EXPECT_EQ(spread.lastFatigueRate[c], whole.lastFatigueRate[c]) << c;
  }
}

}  // namespace
}  // namespace kelvora::chamber
