/*
 * Runs each new vibration block through one long-lived AnalysisState: Start copies the document's
 * samples and linked RMS levels into it, and Continue analyses them in batches and writes the
 * readings back. channels_, linked_ and next_ track how far the current block has got, so Pending
 * tells a caller whether more Continue calls are due; Process does both steps at once.
 */
#include "chamber/BlockAnalysis.h"

#include <algorithm>
#include <array>
#include <utility>

#include "analysis/AnalysisState.h"
#include "chamber/ChamberDoc.h"
#include "chamber/VibrationRecompute.h"

namespace kelvora::chamber {

BlockAnalysis::BlockAnalysis(int threads) : pool_(threads) {}
BlockAnalysis::~BlockAnalysis() = default;

void BlockAnalysis::Reset() {
  state_.reset();
  channels_ = linked_ = next_ = 0;
}

bool BlockAnalysis::Process(CChamberDoc& doc, double rmsSmoothing, int linkedChannels) {
  if (!Start(doc, rmsSmoothing, linkedChannels)) return false;
  Continue(doc, kVibChannels);
  return true;
}

bool BlockAnalysis::Start(CChamberDoc& doc, double rmsSmoothing, int linkedChannels) {
  // The pending block is finished first, since copying the new samples would overwrite the ones it
  // still needs.
  if (Pending()) Continue(doc, kVibChannels);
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
    // A failed reconfiguration drops the state, so the averages start afresh on the next Start.
    Reset();
    return false;
  }
  const int channels = state_->Settings().channelCount;
  const auto n = static_cast<std::size_t>(state_->Settings().blockLength);
  for (int c = 0; c < channels; ++c) {
    const auto k = static_cast<std::size_t>(c);
    const float* block = doc.vibBlock[k].data();
    std::copy(block, block + n, state_->Samples(c).begin());
    // The vibration application's levels scale these channels' sigma profiles.
    if (c < linkedChannels) state_->Readings(c).rms = doc.lastVibRms[k];
  }
  channels_ = channels;
  // linked_ is taken from the limited settings, not straight from the argument.
  linked_ = state_->Settings().linkedChannels;
  next_ = 0;
  return true;
}

void BlockAnalysis::Continue(CChamberDoc& doc, int channels) {
  if (!Pending()) return;
  std::array<int, kVibChannels> batch{};
  std::size_t count = 0;
  int analysed = 0;
  // Linked and disabled channels join the batch without counting: with channels 2, linked_ 1 and
  // channel 2 disabled, channels 0 to 3 go in one batch.
  while (next_ < channels_ && analysed < channels && count < batch.size()) {
    const int c = next_++;
    batch[count++] = c;
    if (c >= linked_ && state_->Settings().channelEnabled[static_cast<std::size_t>(c)]) ++analysed;
  }
  state_->ProcessBlockChannels({batch.data(), count});
  for (std::size_t i = 0; i < count; ++i) {
    const int c = batch[i];
    const auto k = static_cast<std::size_t>(c);
    const analysis::ChannelReadings& r = state_->Readings(c);
    doc.lastFatigueRate[k] = r.fatigueRate;
    doc.lastVelocity[k] = r.velocityRms;
    // Linked channels keep the spectrum and RMS from the vibration application; only their fatigue
    // rate and velocity are taken.
    if (c < linked_) continue;
    const std::span<const float> psd = std::as_const(*state_).Psd(c);
    std::copy(psd.begin(), psd.end(), doc.spectrum[k].data());
    doc.lastVibRms[k] = r.rms;
  }
}

}  // namespace kelvora::chamber
