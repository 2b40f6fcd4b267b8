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

  // The same block in parts, so that no single call holds the user-interface thread
  // long: Start takes the document's blocks (a block still pending is finished first),
  // each Continue analyses up to `channels` more analysed channels (disabled and linked
  // ones are passed over without counting) and gives the document their readings.
  bool Start(CChamberDoc& doc, double rmsSmoothing, int linkedChannels);
  void Continue(CChamberDoc& doc, int channels);
  bool Pending() const { return state_ != nullptr && next_ < channels_; }

  // Averages and readings start afresh with the next block.
  void Reset();

 private:
  platform::WorkerPool pool_;
  std::unique_ptr<analysis::AnalysisState> state_;
  int channels_ = 0;   // of the block taken by Start
  int linked_ = 0;
  int next_ = 0;       // the first channel not yet analysed
};

}  // namespace kelvora::chamber
