/*
 * Derives the curves the graphs show for each vibration channel from the document's last blocks,
 * along with their axes and the fatigue accumulated over the records. ComputeBlockCurves builds
 * the axes first. It then loads each enabled channel's block and stored RMS readings into a
 * configured analysis state, runs the velocity and sigma updates, and copies the results out.
 * Displacement is integrated here from the raw acceleration instead of coming from the state.
 */
#include "chamber/DerivedCurves.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "analysis/AnalysisState.h"
#include "analysis/Axes.h"
#include "analysis/Velocity.h"
#include "chamber/ChamberDoc.h"
#include "chamber/Recorder.h"
#include "chamber/VibrationRecompute.h"

namespace kelvora::chamber {
namespace {

// Two plain running sums, each with its straight line removed. The velocity waveform's
// damped integrator would leave its start-up swing in the block, and integrated again
// that swing outgrows the displacement itself; a block's mean and trend carry none of
// the vibration.
std::vector<float> Displacement(const float* acceleration, std::size_t n, double toVelocity, double toDisplacement) {
  std::vector<float> v(n), d(n);
  double sum = 0.0;
  // toVelocity already includes the 1/fs time step, so each sample adds one step of velocity.
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<float>(sum += acceleration[i] * toVelocity);
  analysis::RemoveStraightLine(v);
  sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) d[i] = static_cast<float>(sum += v[i] * toDisplacement);
  analysis::RemoveStraightLine(d);
  return d;
}

}  // namespace

void ComputeBlockAxes(const CChamberDoc& doc, BlockCurves& out) {
  // Limited settings size the vectors, so their lengths match the analysis state that
  // ComputeBlockCurves configures with the same limits.
  const analysis::AnalysisSettings s = analysis::LimitAnalysisSettings(AnalysisSettingsOf(doc));
  out.timeMs.resize(static_cast<std::size_t>(s.blockLength));
  for (std::size_t i = 0; i < out.timeMs.size(); ++i) {
    // Milliseconds of sample i: at 1000 Hz, sample 5 is at 5 ms.
    out.timeMs[i] = static_cast<float>(1000.0 * static_cast<double>(i) / s.sampleRate);
  }
  out.frequency.resize(static_cast<std::size_t>(s.lines));
  analysis::BuildFrequencyAxis(out.frequency, s.sampleRate);
  out.sigmaAxis.resize(static_cast<std::size_t>(s.histogramBins));
  analysis::BuildSigmaAxis(out.sigmaAxis);
}

bool ComputeBlockCurves(const CChamberDoc& doc, BlockCurves& out) {
  ComputeBlockAxes(doc, out);
  const analysis::AnalysisSettings settings = analysis::LimitAnalysisSettings(AnalysisSettingsOf(doc));
  const std::unique_ptr<analysis::AnalysisState> state = ConfiguredAnalysis(settings, "the vibration curves of a graph");
  // When no analysis state can be made, every curve is cleared, including the axes just built.
  if (!state) {
    out = BlockCurves{};
    return false;
  }
  const auto n = static_cast<std::size_t>(settings.blockLength);
  const double fs = settings.sampleRate;
  const config::UnitFactors& units = doc.context().units;
  // The acceleration in G integrates twice to inches, then to the shown unit.
  const double toVelocity = units.acceleration * analysis::kInchPerSecondSquaredPerG / fs;
  // The second integration takes one 1/fs step and divides by units.displacement to reach the
  // shown unit.
  const double toDisplacement = 1.0 / (fs * units.displacement);
  for (int c = 0; c < settings.channelCount; ++c) {
    const auto k = static_cast<std::size_t>(c);
    // Each call clears these first, so channels that are not enabled end up empty.
    out.velocity[k].clear();
    out.displacement[k].clear();
    out.sigma[k].clear();
    if (!settings.channelEnabled[k]) continue;
    const float* block = doc.vibBlock[k].data();
    // Copies blockLength samples, so each vibBlock must hold at least that many.
    std::copy(block, block + n, state->Samples(c).begin());
    // The readings the document holds are the ones the sigma profile is scaled by.
    state->Readings(c).rms = doc.lastVibRms[k];
    state->Readings(c).velocityRms = doc.lastVelocity[k];
  }
  // Both updates run only after every channel has been loaded.
  state->UpdateVelocity();
  state->UpdateSigmaProfile();
  for (int c = 0; c < settings.channelCount; ++c) {
    const auto k = static_cast<std::size_t>(c);
    if (!settings.channelEnabled[k]) continue;
    const std::span<const float> velocity = std::as_const(*state).VelocityWaveform(c);
    out.velocity[k].assign(velocity.begin(), velocity.end());
    out.displacement[k] = Displacement(doc.vibBlock[k].data(), n, toVelocity, toDisplacement);
    const std::span<const float> sigma = std::as_const(*state).SigmaHistogram(c);
    out.sigma[k].assign(sigma.begin(), sigma.end());
  }
  return true;
}

std::vector<float> AccumulatedFatigueCurve(const CChamberDoc& doc, int channel) {
  const int n = std::clamp(doc.recordCount, 0, kMaxSamples);
  std::vector<float> curve(static_cast<std::size_t>(n), 0.0f);
  if (channel < 0 || channel >= kVibChannels || n == 0) return curve;
  float sum = 0.0f;
  // Record 0 has no earlier record, so its entry stays 0; three records give [0, t1, t1 + t2].
  for (int k = 1; k < n; ++k) {
    sum = AddFatigueTerm(sum, doc, channel, k);
    curve[static_cast<std::size_t>(k)] = sum;
  }
  return curve;
}

}  // namespace kelvora::chamber
