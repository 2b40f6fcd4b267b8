#pragma once
// The vibration analysis of up to 16 accelerometer channels, block by block: the
// averaged power spectral density and band RMS level, the velocity waveform and its
// RMS, the sigma profile and the fatigue rate. The chamber document holds one and
// calls it for every block the acquisition delivers and after a data file is loaded.
// All buffers are sized by Configure; processing a block never allocates.
#include <array>
#include <memory>
#include <span>
#include <vector>

#include "analysis/AnalysisSettings.h"
#include "analysis/Axes.h"
#include "analysis/Velocity.h"

namespace kelvora::platform { class WorkerPool; }

namespace kelvora::analysis {

class RealTransform;

struct ChannelReadings {
  float rms = 0.0f;           // band RMS of acceleration: the channel's vibration reading
  float velocityRms = 0.0f;
  float fatigueRate = 0.0f;   // per second, by Miner's rule
  bool averageStarted = false;
};

// Old factor / new factor of a unit change, for each quantity the analysis holds.
struct UnitRatios {
  double acceleration = 1.0;
  double velocity = 1.0;
  double spectralDensity = 1.0;
};

class AnalysisState {
 public:
  // Empty until the first Configure: planning the transform takes a moment.
  AnalysisState();
  ~AnalysisState();
  AnalysisState(const AnalysisState&) = delete;
  AnalysisState& operator=(const AnalysisState&) = delete;

  // Takes new settings (the structural limits are applied again, and a sample rate
  // below 10 Hz is raised to 10). Buffers, window, axes and the transform plan are
  // rebuilt only when a size or the rate changes; a change of block length clears the
  // sample blocks and waveforms, a change of line or bin count the spectra and
  // histograms. Returns false, leaving the state empty, when memory runs out.
  bool Configure(const AnalysisSettings& settings);
  const AnalysisSettings& Settings() const { return settings_; }

  // Shares the channels of every step out over the pool's threads (null: all on the
  // calling thread). Channels are independent, so the results are the same either way.
  // Takes effect at once when configured (allocating each thread's transform and
  // scratch); false, leaving the state empty, when memory runs out. The pool must
  // outlive this state or be replaced first.
  bool UseWorkers(platform::WorkerPool* pool);

  // Per block, channel by channel: sigma profile and fatigue rate (from the previous
  // block's RMS), spectrum and RMS, velocity waveform. A channel outside 0..V-1 means
  // all channels.
  void ProcessBlock(int channel = -1);
  // The same for the listed channels only, shared over the pool; a caller that spreads
  // one block over several calls lists every channel once.
  void ProcessBlockChannels(std::span<const int> channels);
  // After a data file is loaded, for all channels: velocity, spectrum, sigma profile.
  void ProcessAfterLoad();
  // Forgets every channel's spectrum average, so the next block starts it afresh (an
  // analysis used again for another file).
  void RestartAverages();

  // The single steps; a channel outside 0..V-1 means all channels.
  void UpdateSigmaProfile(int channel = -1);
  void UpdateSpectrum(int channel = -1);
  void UpdateVelocity(int channel = -1);

  // Unit change: blocks and RMS by the acceleration ratio, velocity waveforms and RMS by
  // the velocity ratio, spectra by the spectral-density ratio.
  void ConvertUnits(const UnitRatios& ratios);
  // After a data file is loaded: readings that are not numbers become 0.
  void ReplaceLoadedNotANumbers();

  // The acquisition writes each channel's block here (N samples in the shown
  // acceleration unit); the document reads and writes them for its files.
  std::span<float> Samples(int channel);
  std::span<const float> Samples(int channel) const;
  std::span<float> VelocityWaveform(int channel);
  std::span<const float> VelocityWaveform(int channel) const;
  std::span<float> Psd(int channel);                // F lines, in the density unit
  std::span<const float> Psd(int channel) const;
  std::span<float> SigmaHistogram(int channel);     // S bins, half-cycles per second
  std::span<const float> SigmaHistogram(int channel) const;
  ChannelReadings& Readings(int channel);
  const ChannelReadings& Readings(int channel) const;

  std::span<const float> FrequencyAxis() const { return frequency_; }
  std::span<const float> SigmaAxis() const { return sigmaAxis_; }
  std::span<const float> Window() const { return window_; }
  LineRange Band() const { return band_; }

 private:
  // What one thread needs for a channel's steps: its own transform arrays (the plan is
  // shared; executing it on separate arrays is safe from several threads) and scratch.
  struct Workspace {
    std::unique_ptr<RealTransform> transform;
    std::vector<double> scratch;   // N values
    Workspace();
    Workspace(Workspace&&) noexcept;
    Workspace& operator=(Workspace&&) noexcept;
    ~Workspace();
  };

  template <typename Step>
  void ForChannels(int channel, Step step);
  bool BuildWorkspaces();
  void Clear();
  // A block's steps for one channel, in their order.
  void BlockStepsOf(int channel, Workspace& workspace);
  void SpectrumOf(int channel, Workspace& workspace);
  void VelocityOf(int channel, Workspace& workspace);
  void SigmaProfileOf(int channel);
  bool Enabled(int channel) const;

  AnalysisSettings settings_;
  platform::WorkerPool* pool_ = nullptr;
  std::vector<Workspace> workspaces_;   // one per thread of the pool; empty until configured
  DampedIntegrator integrator_;
  std::vector<float> window_;
  std::vector<float> frequency_;
  std::vector<float> sigmaAxis_;
  LineRange band_;
  std::vector<float> samples_;    // kMaxChannels x N
  std::vector<float> velocity_;   // kMaxChannels x N
  std::vector<float> psd_;        // kMaxChannels x F
  std::vector<float> histogram_;  // kMaxChannels x S
  std::array<ChannelReadings, kMaxChannels> readings_{};
};

}  // namespace kelvora::analysis
