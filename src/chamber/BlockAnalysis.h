#pragma once
// The chamber document's analysis of each new acquisition block: the blocks the
// document holds go through the sigma profile and fatigue rate, the spectrum and RMS
// and the velocity waveform, channel by channel, and the document takes the spectra,
// the RMS levels, the velocity RMS and the fatigue rates. The analysis state lives
// from block to block, since the averages and the fatigue rate build on earlier blocks.
#include <memory>

namespace kelvora::analysis { class AnalysisState; }

namespace kelvora::chamber {

class CChamberDoc;

class BlockAnalysis {
 public:
  BlockAnalysis();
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
  std::unique_ptr<analysis::AnalysisState> state_;
};

}  // namespace kelvora::chamber
