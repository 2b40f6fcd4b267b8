/*
 * Links a loaded chamber document to the vibration analysis. AnalysisSettingsOf reads the
 * document's settings and units, and ApplyAnalysisLimits limits them and writes them back.
 * RecomputeVibrationAfterLoad then runs each channel's waveform block through an analysis and
 * stores the results in the document. Loads share one analysis, kept between calls behind a mutex
 * and given a worker pool. A load that finds it busy builds its own short-lived analysis, without
 * the pool, instead of waiting.
 */
#include "chamber/VibrationRecompute.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "analysis/AnalysisState.h"
#include "chamber/ChamberDoc.h"
#include "platform/Log.h"
#include "platform/WorkerPool.h"

namespace kelvora::chamber {

analysis::AnalysisSettings AnalysisSettingsOf(const CChamberDoc& doc) {
  analysis::AnalysisSettings s;
  s.sampleRate = doc.sampleRate;
  s.blockLength = doc.blockLength;
  s.lines = doc.spectrumLength;
  s.psdAveraging = doc.psdAveraging;
  s.bandLow = doc.bandLow;
  s.bandHigh = doc.bandHigh;
  s.fatigueExponent = doc.fatigueExponent;
  // A fatigueOption of 1 selects velocity, and any other value, out-of-range ones included,
  // selects acceleration.
  s.fatigueSource = doc.fatigueOption == 1 ? analysis::FatigueSource::Velocity
                                           : analysis::FatigueSource::Acceleration;
  s.histogramBins = doc.histogramBins;
  s.channelCount = std::min(doc.vibChannelCount, analysis::kMaxChannels);
  for (int c = 0; c < s.channelCount; ++c) {
    s.channelEnabled[static_cast<std::size_t>(c)] = doc.vibInUse[static_cast<std::size_t>(c)] != 0;
  }
  s.rmsSmoothing = 0.0;
  s.linkedChannels = 0;
  // The scales come from the units the document holds now, so the derived values are stored in
  // those same units.
  const config::UnitFactors& units = doc.context().units;
  s.accelerationScale = units.acceleration;
  s.velocityScale = units.velocity;
  s.densityScale = units.spectralDensity;
  return s;
}

analysis::AnalysisSettings ApplyAnalysisLimits(CChamberDoc& doc) {
  // Writes the limited values back so the document and the analysis agree. Channel enables and
  // unit scales are not copied back. The limits reach the document before any analysis is built,
  // so they stay even when the recompute later returns false.
  const analysis::AnalysisSettings limited = analysis::LimitAnalysisSettings(AnalysisSettingsOf(doc));
  doc.sampleRate = static_cast<float>(limited.sampleRate);
  doc.bandLow = static_cast<float>(limited.bandLow);
  doc.bandHigh = static_cast<float>(limited.bandHigh);
  doc.fatigueExponent = static_cast<float>(limited.fatigueExponent);
  doc.histogramBins = limited.histogramBins;
  doc.psdAveraging = limited.psdAveraging;
  doc.blockLength = limited.blockLength;
  doc.spectrumLength = limited.lines;
  return limited;
}

std::unique_ptr<analysis::AnalysisState> ConfiguredAnalysis(const analysis::AnalysisSettings& settings,
                                                           const char* purpose) {
  std::unique_ptr<analysis::AnalysisState> state;
  // An allocation failure becomes a null state here, so it takes the same logged path as a failed
  // Configure.
  try {
    state = std::make_unique<analysis::AnalysisState>();
  } catch (const std::bad_alloc&) {
    state.reset();
  }
  if (!state || !state->Configure(settings)) {
    platform::LogError(std::string("out of memory for ") + purpose);
    return nullptr;
  }
  return state;
}

namespace {

// Opening data files one after another analyses blocks of the same length each time:
// the analysis (transform plans, window, tables) is kept for the next open, and its
// channels are shared over the machine's cores.
struct LoadAnalysis {
  std::mutex mutex;
  std::unique_ptr<analysis::AnalysisState> state;
  platform::WorkerPool pool;
};

LoadAnalysis& SharedLoadAnalysis() {
  // Built on first use; a function-local static is initialised once even when several threads open
  // files at the same time.
  static LoadAnalysis shared;
  return shared;
}

void Recompute(CChamberDoc& doc, analysis::AnalysisState& state, const analysis::AnalysisSettings& limited) {
  const int channels = limited.channelCount;
  const auto blockLength = static_cast<std::size_t>(limited.blockLength);
  for (int c = 0; c < channels; ++c) {
    const float* block = doc.vibBlock[static_cast<std::size_t>(c)].data();
    // Exactly blockLength samples are taken from each channel's block, and this is the limited
    // length, which the document now stores too.
    std::copy(block, block + blockLength, state.Samples(c).begin());
  }
  state.ProcessAfterLoad();
  state.ReplaceLoadedNotANumbers();
  for (int c = 0; c < channels; ++c) {
    const auto k = static_cast<std::size_t>(c);
    const std::span<const float> psd = std::as_const(state).Psd(c);
    std::copy(psd.begin(), psd.end(), doc.spectrum[k].data());
    const analysis::ChannelReadings& r = state.Readings(c);
    doc.lastVibRms[k] = r.rms;
    doc.lastVelocity[k] = r.velocityRms;
    doc.lastFatigueRate[k] = r.fatigueRate;
    // Accumulated fatigue is not derived from the block; only the stored value passes through the
    // load rule.
    doc.accumulatedFatigue[k] = analysis::LoadedAccumulatedFatigue(doc.accumulatedFatigue[k]);
  }
}

}  // namespace

bool RecomputeVibrationAfterLoad(CChamberDoc& doc) {
  const analysis::AnalysisSettings limited = ApplyAnalysisLimits(doc);
  LoadAnalysis& shared = SharedLoadAnalysis();
  // try_to_lock means a second load never waits for the first. Its private analysis has no worker
  // pool and is freed on return.
  std::unique_lock lock(shared.mutex, std::try_to_lock);
  if (!lock.owns_lock()) {
    // Another thread is opening a file: this one analyses on its own.
    const std::unique_ptr<analysis::AnalysisState> state =
        ConfiguredAnalysis(limited, "the vibration analysis of a loaded file");
    if (!state) return false;
    Recompute(doc, *state, limited);
    return true;
  }
  // The shared analysis is built once and reconfigured on later loads. On any failure it is
  // dropped, so the next load builds it anew.
  if (!shared.state) {
    shared.state = ConfiguredAnalysis(limited, "the vibration analysis of a loaded file");
    if (!shared.state || !shared.state->UseWorkers(&shared.pool)) {
      shared.state.reset();
      return false;
    }
  } else if (!shared.state->Configure(limited)) {
    shared.state.reset();   // Configure has logged the lack of memory
    return false;
  }
  // A reused state still holds the previous load's averages, so they are restarted before this
  // load's blocks are analysed.
  shared.state->RestartAverages();
  Recompute(doc, *shared.state, limited);
  return true;
}

}  // namespace kelvora::chamber
