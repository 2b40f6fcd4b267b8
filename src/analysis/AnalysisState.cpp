/*
 * Runs the per-block vibration analysis for up to kMaxChannels channels over flat buffers that
 * each hold kMaxChannels equal slices. Configure applies the structural limits, sizes the buffers
 * and builds the window, axes, integrator and one Workspace per pool thread, rebuilding only what
 * a changed block length, line count, bin count or sample rate needs. Configure must come first:
 * every processing entry returns at once while workspaces_ is empty. ForChannels runs a
 * per-channel step on one channel with the first workspace, or on all V channels, through the pool
 * when there is more than one workspace. Within a channel, the order of sigma profile, spectrum
 * and velocity decides which RMS the fatigue rate uses, and an allocation failure anywhere empties
 * the state through Clear.
 */
#include "analysis/AnalysisState.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "analysis/RealTransform.h"
#include "analysis/SigmaProfile.h"
#include "analysis/Velocity.h"
#include "platform/Log.h"
#include "platform/WorkerPool.h"

namespace kelvora::analysis {
namespace {

// Settings the buffers and tables cannot work without, whatever the device allows.
AnalysisSettings StructuralLimits(const AnalysisSettings& settings) {
  // The wide rate range leaves only a 10 Hz floor on fs, while N, F, S and the rest still get
  // their usual limits, which the buffer sizes below rely on.
  return LimitAnalysisSettings(settings, SampleRateRange{10.0, 1e9});
}

// One channel's part of a buffer that holds kMaxChannels parts of `length` values;
// empty for a channel out of range or a buffer that could not be allocated.
template <typename T, typename Vector>
std::span<T> Slice(Vector& data, int channel, int length) {
  // Example: channel 3 with length 4096 starts at 12288; the size test returns an empty span
  // instead of reaching past a buffer that Clear emptied or that was sized for a shorter length.
  if (channel < 0 || channel >= kMaxChannels || length <= 0) return {};
  const size_t begin = static_cast<size_t>(channel) * static_cast<size_t>(length);
  if (begin + static_cast<size_t>(length) > data.size()) return {};
  return std::span<T>(data.data() + begin, static_cast<size_t>(length));
}

}  // namespace

AnalysisState::AnalysisState() = default;

AnalysisState::~AnalysisState() = default;

AnalysisState::Workspace::Workspace() = default;
AnalysisState::Workspace::Workspace(Workspace&&) noexcept = default;
AnalysisState::Workspace& AnalysisState::Workspace::operator=(Workspace&&) noexcept = default;
AnalysisState::Workspace::~Workspace() = default;

bool AnalysisState::UseWorkers(platform::WorkerPool* pool) {
  pool_ = pool;
  if (workspaces_.empty()) return true;   // not configured yet: Configure builds them
  // BuildWorkspaces reports failure only by throwing std::bad_alloc, which RealTransform's
  // allocation throws when FFTW memory or a plan is missing; the whole state is then emptied
  // rather than leaving some threads without a workspace.
  try {
    if (BuildWorkspaces()) return true;
  } catch (const std::bad_alloc&) {
  }
  platform::LogError("analysis: out of memory for the vibration buffers");
  Clear();
  return false;
}

bool AnalysisState::BuildWorkspaces() {
  // Without a pool a single workspace serves every channel; with one, each pool thread gets a
  // slot.
  const size_t threads = pool_ != nullptr ? static_cast<size_t>(pool_->Threads()) : 1;
  const auto n = static_cast<size_t>(settings_.blockLength);
  workspaces_.resize(threads);
  for (Workspace& w : workspaces_) {
    // A workspace whose transform already has the right length keeps it, so changing only the pool
    // reuses existing transforms; resize adds or drops workspaces at the end, and every scratch is
    // reset to N zeros.
    if (w.transform == nullptr || w.transform->Length() != settings_.blockLength) {
      w.transform.reset();
      w.transform = std::make_unique<RealTransform>(settings_.blockLength);
    }
    w.scratch.assign(n, 0.0);
  }
  return true;
}

// Frees every buffer and workspace but keeps settings_, readings_ and the integrator; the empty
// workspaces_ then makes each processing call return at once and makes the next Configure treat
// everything as changed.
void AnalysisState::Clear() {
  workspaces_.clear();
  workspaces_.shrink_to_fit();
  window_ = {};
  samples_ = {};
  velocity_ = {};
  psd_ = {};
  frequency_ = {};
  histogram_ = {};
  sigmaAxis_ = {};
  band_ = {};
}

bool AnalysisState::Configure(const AnalysisSettings& requested) {
  const AnalysisSettings next = StructuralLimits(requested);
  // Before the first call or after Clear, fresh forces every buffer and table to be rebuilt,
  // whatever the comparison with the old settings says.
  const bool fresh = workspaces_.empty();
  const bool blockChanged = fresh || next.blockLength != settings_.blockLength;
  const bool linesChanged = fresh || next.lines != settings_.lines;
  const bool binsChanged = fresh || next.histogramBins != settings_.histogramBins;
  const bool rateChanged = fresh || next.sampleRate != settings_.sampleRate;
  const auto n = static_cast<size_t>(next.blockLength);
  const auto f = static_cast<size_t>(next.lines);
  const auto s = static_cast<size_t>(next.histogramBins);
  try {
    if (blockChanged) {
      workspaces_.clear();
      // BuildWorkspaces reads the block length from settings_, so it is stored first; the rest of
      // next is stored only after every allocation has succeeded.
      settings_.blockLength = next.blockLength;
      BuildWorkspaces();
      window_.assign(n, 0.0f);
      BuildBlackmanWindow(window_);
      // New sample blocks start at zero and velocity waveforms at kFloor, so a block-length change
      // discards the data of the old length.
      samples_.assign(kMaxChannels * n, 0.0f);
      velocity_.assign(kMaxChannels * n, kFloor);
    }
    // The integrator depends on both N and fs, so it is prepared again when either changes.
    if (blockChanged || rateChanged) integrator_.Prepare(n, IntegratorOmega(next.sampleRate));
    if (linesChanged) {
      psd_.assign(kMaxChannels * f, kFloor);
      // An average over the old line count cannot be continued, so each channel's next spectrum
      // starts with weight 1 on the new block.
      for (auto& r : readings_) r.averageStarted = false;
    }
    // The axis depends on F and fs; for fs 49152 and F 2048 the lines are 12 Hz apart.
    if (linesChanged || rateChanged) {
      frequency_.assign(f, 0.0f);
      BuildFrequencyAxis(frequency_, next.sampleRate);
    }
    if (binsChanged) {
      histogram_.assign(kMaxChannels * s, kFloor);
      sigmaAxis_.assign(s, 0.0f);
      BuildSigmaAxis(sigmaAxis_);
    }
  } catch (const std::bad_alloc&) {
    platform::LogError("analysis: out of memory for the vibration buffers");
    Clear();
    return false;
  }
  settings_ = next;
  // The band is recomputed on every call because fmin and fmax can change without any rebuild; it
  // uses the new frequency axis, or the kept one when neither F nor fs changed.
  band_ = BandLines(frequency_, settings_.bandLow, settings_.bandHigh);
  return true;
}

bool AnalysisState::Enabled(int channel) const {
  // Unchecked index: callers pass channels within 0..V-1, and V is at most kMaxChannels.
  return settings_.channelEnabled[static_cast<size_t>(channel)];
}

template <typename Step>
void AnalysisState::ForChannels(int channel, Step step) {
  if (workspaces_.empty()) return;
  // A channel in 0..V-1 runs alone on the calling thread with the first workspace; anything else
  // means all V channels.
  if (channel >= 0 && channel < settings_.channelCount) {
    step(channel, workspaces_.front());
    return;
  }
  if (pool_ != nullptr && workspaces_.size() > 1) {
    // The slot index the pool passes selects which workspace, and so which transform arrays and
    // scratch, the step uses.
    pool_->Run(settings_.channelCount, [&](int c, int slot) { step(c, workspaces_[static_cast<size_t>(slot)]); });
    return;
  }
  for (int c = 0; c < settings_.channelCount; ++c) step(c, workspaces_.front());
}

void AnalysisState::ProcessBlock(int channel) {
  ForChannels(channel, [this](int c, Workspace& w) { BlockStepsOf(c, w); });
}

void AnalysisState::ProcessBlockChannels(std::span<const int> channels) {
  if (workspaces_.empty()) return;
  const auto valid = [this](int c) { return c >= 0 && c < settings_.channelCount; };
  const int count = static_cast<int>(channels.size());
  // Channels outside 0..V-1 are skipped, not widened to all channels as in ForChannels, and a list
  // of a single channel stays on the calling thread.
  if (pool_ != nullptr && workspaces_.size() > 1 && count > 1) {
    pool_->Run(count, [&](int i, int slot) {
      const int c = channels[static_cast<size_t>(i)];
      if (valid(c)) BlockStepsOf(c, workspaces_[static_cast<size_t>(slot)]);
    });
    return;
  }
  for (int c : channels) {
    if (valid(c)) BlockStepsOf(c, workspaces_.front());
  }
}

void AnalysisState::BlockStepsOf(int channel, Workspace& workspace) {
  // The sigma profile runs first, so its fatigue rate uses the rms and velocityRms left by the
  // previous block; moving it after the other two would base it on the current block instead.
  SigmaProfileOf(channel);
  SpectrumOf(channel, workspace);
  VelocityOf(channel, workspace);
}

void AnalysisState::ProcessAfterLoad() {
  // Channel by channel the order of the steps is the same as all velocities, then all
  // spectra, then all sigma profiles: no step reads another channel.
  ForChannels(-1, [this](int c, Workspace& w) {
    VelocityOf(c, w);
    SpectrumOf(c, w);
    SigmaProfileOf(c);
  });
}

void AnalysisState::RestartAverages() {
  for (auto& r : readings_) r.averageStarted = false;
}

void AnalysisState::UpdateSigmaProfile(int channel) {
  ForChannels(channel, [this](int c, Workspace&) { SigmaProfileOf(c); });
}

void AnalysisState::UpdateSpectrum(int channel) {
  ForChannels(channel, [this](int c, Workspace& w) { SpectrumOf(c, w); });
}

void AnalysisState::UpdateVelocity(int channel) {
  ForChannels(channel, [this](int c, Workspace& w) { VelocityOf(c, w); });
}

void AnalysisState::SpectrumOf(int channel, Workspace& workspace) {
  // Linked channels keep the spectrum and rms supplied from outside, which every step below would
  // overwrite.
  if (channel < settings_.linkedChannels) return;
  ChannelReadings& reading = readings_[static_cast<size_t>(channel)];
  std::span<float> average = Psd(channel);
  // A disabled channel resets its average only once, on the first block after it was turned off,
  // and reads 0 rather than kFloor.
  if (!Enabled(channel)) {
    if (reading.averageStarted) {
      std::fill(average.begin(), average.end(), kFloor);
      reading.averageStarted = false;
    }
    reading.rms = 0.0f;
    return;
  }

  float newWeight = 1.0f;
  float oldWeight = 0.0f;
  // Weight example: A = 75 gives the new spectrum 0.25 and the old average 0.75; A = 0, or the
  // first block after a reset, takes the new spectrum alone.
  if (reading.averageStarted) {
    newWeight = static_cast<float>(100 - settings_.psdAveraging) / 100.0f;
    oldWeight = 1.0f - newWeight;
  }
  reading.averageStarted = true;

  RealTransform& transform = *workspace.transform;
  const float* block = Samples(channel).data();
  const float* window = window_.data();
  float* input = transform.Input().data();
  const size_t n = transform.Input().size();
  // The transform is planned with FFTW_DESTROY_INPUT, so the windowed block is written again on
  // every call rather than reused.
  for (size_t i = 0; i < n; ++i) input[i] = block[i] * window[i];
  transform.Execute();
  // Real and imaginary parts side by side, as FFTW lays out its complex values.
  const float* lines = reinterpret_cast<const float*>(transform.Output().data());

  const double fs = settings_.sampleRate;
  const double lineCount = settings_.lines;
  // The density factor turns the squared line magnitude into the density unit: the square of
  // accelerationScale divided by F, fs and densityScale.
  const auto density = static_cast<float>(settings_.accelerationScale * settings_.accelerationScale /
                                          (lineCount * fs * settings_.densityScale));
  const auto power = [&](size_t i) {
    const float re = lines[2 * i];
    const float im = lines[2 * i + 1];
    return density * (re * re + im * im);
  };
  float* avg = average.data();
  const auto count = static_cast<size_t>(settings_.lines);
  for (size_t i = 0; i < count; ++i) {
    const float p = power(i);
    // A line whose power is at or below kFloor, or is NaN, is reset to kFloor and loses its old
    // average instead of being blended.
    avg[i] = p > kFloor ? newWeight * p + oldWeight * avg[i] : kFloor;
  }
  // The band apart, so the line loop above has no test in it; four partial sums so the
  // additions overlap.
  double partial[4] = {0, 0, 0, 0};
  // The band sum is taken from the current block's lines, not from the average, so the RMS follows
  // the latest block alone.
  auto i = static_cast<size_t>(band_.first);
  // std::max keeps the end from falling below the start, so an empty band sums to 0.
  const auto bandEnd = static_cast<size_t>(std::max(band_.first, band_.end));
  for (; i + 4 <= bandEnd; i += 4) {
    for (size_t k = 0; k < 4; ++k) partial[k] += power(i + k);
  }
  for (; i < bandEnd; ++i) partial[0] += power(i);
  const double bandSum = (partial[0] + partial[1]) + (partial[2] + partial[3]);
  // The band power is taken back from the density unit to the acceleration unit, so the
  // reading stays in the acceleration unit whichever density unit is shown.
  const double bandPower = bandSum * (fs / (2.0 * lineCount)) * settings_.densityScale /
                           (settings_.accelerationScale * settings_.accelerationScale);
  double rms = std::sqrt(bandPower);
  const double alpha = settings_.rmsSmoothing;
  // Smoothing example: alpha 0.5 with a new value of 2 and a previous value of 4 gives 3; an alpha
  // of 0, or of 1 and above, leaves the new value as it is.
  if (alpha > 0.0 && alpha < 1.0) rms = (1.0 - alpha) * rms + alpha * reading.rms;
  reading.rms = static_cast<float>(rms);
  // The negated test also catches NaN, which becomes kFloor.
  if (!(reading.rms >= kFloor)) reading.rms = kFloor;
}

void AnalysisState::VelocityOf(int channel, Workspace& workspace) {
  ChannelReadings& reading = readings_[static_cast<size_t>(channel)];
  std::span<float> velocity = VelocityWaveform(channel);
  if (!Enabled(channel)) {
    std::fill(velocity.begin(), velocity.end(), kFloor);
    reading.velocityRms = kFloor;
    return;
  }
  const double fs = settings_.sampleRate;
  // The unit factors and 1/fs are folded into one factor that is passed to the integrator along
  // with this workspace's scratch.
  const double scale = settings_.accelerationScale * kInchPerSecondSquaredPerG / (fs * settings_.velocityScale);
  integrator_.Run(Samples(channel), velocity, scale, workspace.scratch);
  RemoveStraightLine(velocity);
  const double rms = RootMeanSquare(velocity);
  // An RMS of exactly 0 is stored as kFloor.
  reading.velocityRms = rms == 0.0 ? kFloor : static_cast<float>(rms);
}

void AnalysisState::SigmaProfileOf(int channel) {
  ChannelReadings& reading = readings_[static_cast<size_t>(channel)];
  std::span<float> histogram = SigmaHistogram(channel);
  if (!Enabled(channel)) {
    std::fill(histogram.begin(), histogram.end(), kFloor);
    // A channel that is off accumulates no fatigue.
    reading.fatigueRate = 0.0f;
    return;
  }
  // With the Velocity source during ProcessBlock, the waveform and RMS used here are still those
  // of the previous block, because VelocityOf runs last.
  const bool fromVelocity = settings_.fatigueSource == FatigueSource::Velocity;
  const std::span<const float> block = fromVelocity ? VelocityWaveform(channel) : Samples(channel);
  const double rms = fromVelocity ? reading.velocityRms : reading.rms;
  const double scale = fromVelocity ? settings_.velocityScale : settings_.accelerationScale;
  CountHalfCyclePeaks(block, rms, settings_.sampleRate, histogram);
  reading.fatigueRate = static_cast<float>(FatigueRate(histogram, rms, scale, settings_.fatigueExponent));
  // Bins below kFloor, or NaN, are raised to kFloor only after the fatigue rate has been computed
  // from them.
  for (float& bin : histogram) {
    if (!(bin >= kFloor)) bin = kFloor;
  }
}

// The ratios are old factor over new factor; histograms, fatigue rates and axes are left as they
// are.
void AnalysisState::ConvertUnits(const UnitRatios& ratios) {
  const auto a = static_cast<float>(ratios.acceleration);
  const auto v = static_cast<float>(ratios.velocity);
  const auto d = static_cast<float>(ratios.spectralDensity);
  for (float& x : samples_) x *= a;
  for (float& x : velocity_) x *= v;
  for (float& x : psd_) x *= d;
  for (auto& r : readings_) {
    r.rms *= a;
    r.velocityRms *= v;
  }
}

// Only rms, velocityRms and fatigueRate pass through LoadedReading; spectra and histograms are not
// touched here.
void AnalysisState::ReplaceLoadedNotANumbers() {
  for (auto& r : readings_) {
    r.rms = LoadedReading(r.rms);
    r.velocityRms = LoadedReading(r.velocityRms);
    r.fatigueRate = LoadedReading(r.fatigueRate);
  }
}

// An out-of-range channel, or a state emptied by Clear, yields an empty span from each of these
// accessors.
std::span<float> AnalysisState::Samples(int channel) { return Slice<float>(samples_, channel, settings_.blockLength); }
std::span<const float> AnalysisState::Samples(int channel) const {
  return Slice<const float>(samples_, channel, settings_.blockLength);
}
std::span<float> AnalysisState::VelocityWaveform(int channel) {
  return Slice<float>(velocity_, channel, settings_.blockLength);
}
std::span<const float> AnalysisState::VelocityWaveform(int channel) const {
  return Slice<const float>(velocity_, channel, settings_.blockLength);
}
std::span<float> AnalysisState::Psd(int channel) { return Slice<float>(psd_, channel, settings_.lines); }
std::span<const float> AnalysisState::Psd(int channel) const {
  return Slice<const float>(psd_, channel, settings_.lines);
}
std::span<float> AnalysisState::SigmaHistogram(int channel) {
  return Slice<float>(histogram_, channel, settings_.histogramBins);
}
std::span<const float> AnalysisState::SigmaHistogram(int channel) const {
  return Slice<const float>(histogram_, channel, settings_.histogramBins);
}
// Unlike the span accessors, Readings uses at() and throws std::out_of_range for a channel outside
// 0..kMaxChannels-1.
ChannelReadings& AnalysisState::Readings(int channel) { return readings_.at(static_cast<size_t>(channel)); }
const ChannelReadings& AnalysisState::Readings(int channel) const {
  return readings_.at(static_cast<size_t>(channel));
}

}  // namespace kelvora::analysis
