#pragma once
// The chamber document's analysis of each new acquisition block: the blocks the
// document holds go through the sigma profile and fatigue rate, the spectrum and RMS
// and the velocity waveform, channel by channel, and the document takes the spectra,
// the RMS levels, the velocity RMS and the fatigue rates. The analysis state lives
// from block to block, since the averages and the fatigue rate build on earlier blocks.
#include <memory>

#include "platform/WorkerPool.h"

namespace kelvora::analysis { class AnalysisState; }

namespace kelvora::chamber {

class CChamberDoc;

class BlockAnalysis {
 public:
  // The channels are shared out over `threads` threads, the calling one included (1: all
  // on the caller); the workers stay for the life of this object.
  explicit BlockAnalysis(int threads = platform::WorkerPool::DefaultThreads());
  ~BlockAnalysis();
  BlockAnalysis(const BlockAnalysis&) = delete;
  BlockAnalysis& operator=(const BlockAnalysis&) = delete;

  // One block. `rmsSmoothing` is the weight of the previous RMS; the first
  // `linkedChannels` channels have their readings from the vibration application and
  // keep them. False, with the document's readings unchanged, when memory runs out.
  bool Process(CChamberDoc& doc, double rmsSmoothing, int linkedChannels);
  // Averages and readings start afresh with the next block.
  void Reset();

 private:
  platform::WorkerPool pool_;
  std::unique_ptr<analysis::AnalysisState> state_;
};

}  // namespace kelvora::chamber
