#include "chamber/BlockAnalysis.h"

#include <algorithm>
#include <utility>

#include "analysis/AnalysisState.h"
#include "chamber/ChamberDoc.h"
#include "chamber/VibrationRecompute.h"

namespace kelvora::chamber {

BlockAnalysis::BlockAnalysis(int threads) : pool_(threads) {}
BlockAnalysis::~BlockAnalysis() = default;

void BlockAnalysis::Reset() { state_.reset(); }

bool BlockAnalysis::Process(CChamberDoc& doc, double rmsSmoothing, int linkedChannels) {
  analysis::AnalysisSettings settings = AnalysisSettingsOf(doc);
  settings.rmsSmoothing = rmsSmoothing;
  settings.linkedChannels = linkedChannels;
  settings = analysis::LimitAnalysisSettings(settings);
  if (!state_) {
    state_ = ConfiguredAnalysis(settings, "the vibration analysis of the running test");
    if (!state_) return false;
    if (!state_->UseWorkers(pool_.Threads() > 1 ? &pool_ : nullptr)) {
      state_.reset();
      return false;
    }
  } else if (!state_->Configure(settings)) {
    state_.reset();
    return false;
  }
  const int channels = settings.channelCount;
  const auto n = static_cast<std::size_t>(settings.blockLength);
  for (int c = 0; c < channels; ++c) {
    const auto k = static_cast<std::size_t>(c);
    const float* block = doc.vibBlock[k].data();
    std::copy(block, block + n, state_->Samples(c).begin());
    // The vibration application's levels scale these channels' sigma profiles.
    if (c < linkedChannels) state_->Readings(c).rms = doc.lastVibRms[k];
  }
  state_->ProcessBlock();
  for (int c = 0; c < channels; ++c) {
    const auto k = static_cast<std::size_t>(c);
    const analysis::ChannelReadings& r = state_->Readings(c);
    doc.lastFatigueRate[k] = r.fatigueRate;
    doc.lastVelocity[k] = r.velocityRms;
    if (c < linkedChannels) continue;
    const std::span<const float> psd = std::as_const(*state_).Psd(c);
    std::copy(psd.begin(), psd.end(), doc.spectrum[k].data());
    doc.lastVibRms[k] = r.rms;
  }
  return true;
}

}  // namespace kelvora::chamber
