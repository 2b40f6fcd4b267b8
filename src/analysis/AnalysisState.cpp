#include "analysis/AnalysisState.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "analysis/RealTransform.h"
#include "analysis/SigmaProfile.h"
#include "analysis/Velocity.h"
#include "platform/Log.h"

namespace kelvora::analysis {
namespace {

// Settings the buffers and tables cannot work without, whatever the device allows.
AnalysisSettings StructuralLimits(const AnalysisSettings& settings) {
  return LimitAnalysisSettings(settings, SampleRateRange{10.0, 1e9});
}

// One channel's part of a buffer that holds kMaxChannels parts of `length` values;
// empty for a channel out of range or a buffer that could not be allocated.
template <typename T, typename Vector>
std::span<T> Slice(Vector& data, int channel, int length) {
  if (channel < 0 || channel >= kMaxChannels || length <= 0) return {};
  const size_t begin = static_cast<size_t>(channel) * static_cast<size_t>(length);
  if (begin + static_cast<size_t>(length) > data.size()) return {};
  return std::span<T>(data.data() + begin, static_cast<size_t>(length));
}

}  // namespace

AnalysisState::AnalysisState() = default;

AnalysisState::~AnalysisState() = default;

bool AnalysisState::Configure(const AnalysisSettings& requested) {
  const AnalysisSettings next = StructuralLimits(requested);
  const bool fresh = transform_ == nullptr;
  const bool blockChanged = fresh || next.blockLength != settings_.blockLength;
  const bool linesChanged = fresh || next.lines != settings_.lines;
  const bool binsChanged = fresh || next.histogramBins != settings_.histogramBins;
  const bool rateChanged = fresh || next.sampleRate != settings_.sampleRate;
  const auto n = static_cast<size_t>(next.blockLength);
  const auto f = static_cast<size_t>(next.lines);
  const auto s = static_cast<size_t>(next.histogramBins);
  try {
    if (blockChanged) {
      transform_.reset();
      transform_ = std::make_unique<RealTransform>(next.blockLength);
      window_.assign(n, 0.0f);
      BuildBlackmanWindow(window_);
      samples_.assign(kMaxChannels * n, 0.0f);
      velocity_.assign(kMaxChannels * n, kFloor);
    }
    if (linesChanged) {
      psd_.assign(kMaxChannels * f, kFloor);
      for (auto& r : readings_) r.averageStarted = false;
    }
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
    transform_.reset();
    window_ = {};
    samples_ = {};
    velocity_ = {};
    psd_ = {};
    frequency_ = {};
    histogram_ = {};
    sigmaAxis_ = {};
    band_ = {};
    return false;
  }
  settings_ = next;
  band_ = BandLines(frequency_, settings_.bandLow, settings_.bandHigh);
  return true;
}

bool AnalysisState::Enabled(int channel) const {
  return settings_.channelEnabled[static_cast<size_t>(channel)];
}

template <typename Step>
void AnalysisState::ForChannels(int channel, Step step) {
  if (transform_ == nullptr) return;
  if (channel >= 0 && channel < settings_.channelCount) {
    step(channel);
    return;
  }
  for (int c = 0; c < settings_.channelCount; ++c) step(c);
}

void AnalysisState::ProcessBlock(int channel) {
  ForChannels(channel, [this](int c) {
    SigmaProfileOf(c);
    SpectrumOf(c);
    VelocityOf(c);
  });
}

void AnalysisState::ProcessAfterLoad() {
  UpdateVelocity();
  UpdateSpectrum();
  UpdateSigmaProfile();
}

void AnalysisState::UpdateSigmaProfile(int channel) {
  ForChannels(channel, [this](int c) { SigmaProfileOf(c); });
}

void AnalysisState::UpdateSpectrum(int channel) {
  ForChannels(channel, [this](int c) { SpectrumOf(c); });
}

void AnalysisState::UpdateVelocity(int channel) {
  ForChannels(channel, [this](int c) { VelocityOf(c); });
}

void AnalysisState::SpectrumOf(int channel) {
  if (channel < settings_.linkedChannels) return;
  ChannelReadings& reading = readings_[static_cast<size_t>(channel)];
  std::span<float> average = Psd(channel);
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
  if (reading.averageStarted) {
    newWeight = static_cast<float>(100 - settings_.psdAveraging) / 100.0f;
    oldWeight = 1.0f - newWeight;
  }
  reading.averageStarted = true;

  std::span<const float> block = Samples(channel);
  std::span<float> input = transform_->Input();
  for (size_t i = 0; i < input.size(); ++i) input[i] = block[i] * window_[i];
  transform_->Execute();
  std::span<const std::complex<float>> lines = transform_->Output();

  const double fs = settings_.sampleRate;
  const double lineCount = settings_.lines;
  const auto density = static_cast<float>(settings_.accelerationScale * settings_.accelerationScale /
                                          (lineCount * fs * settings_.densityScale));
  double bandSum = 0.0;
  for (int i = 0; i < settings_.lines; ++i) {
    const std::complex<float> x = lines[static_cast<size_t>(i)];
    const float power = density * (x.real() * x.real() + x.imag() * x.imag());
    if (i >= band_.first && i < band_.end) bandSum += power;
    average[static_cast<size_t>(i)] =
        power > kFloor ? newWeight * power + oldWeight * average[static_cast<size_t>(i)] : kFloor;
  }
  // The band power is taken back from the density unit to the acceleration unit, so the
  // reading stays in the acceleration unit whichever density unit is shown.
  const double bandPower = bandSum * (fs / (2.0 * lineCount)) * settings_.densityScale /
                           (settings_.accelerationScale * settings_.accelerationScale);
  double rms = std::sqrt(bandPower);
  const double alpha = settings_.rmsSmoothing;
  if (alpha > 0.0 && alpha < 1.0) rms = (1.0 - alpha) * rms + alpha * reading.rms;
  reading.rms = static_cast<float>(rms);
  if (!(reading.rms >= kFloor)) reading.rms = kFloor;
}

void AnalysisState::VelocityOf(int channel) {
  ChannelReadings& reading = readings_[static_cast<size_t>(channel)];
  std::span<float> velocity = VelocityWaveform(channel);
  if (!Enabled(channel)) {
    std::fill(velocity.begin(), velocity.end(), kFloor);
    reading.velocityRms = kFloor;
    return;
  }
  const double fs = settings_.sampleRate;
  const double scale = settings_.accelerationScale * kInchPerSecondSquaredPerG / (fs * settings_.velocityScale);
  DampedIntegrate(Samples(channel), velocity, IntegratorOmega(fs), scale);
  RemoveStraightLine(velocity);
  const double rms = RootMeanSquare(velocity);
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
  const bool fromVelocity = settings_.fatigueSource == FatigueSource::Velocity;
  const std::span<const float> block = fromVelocity ? VelocityWaveform(channel) : Samples(channel);
  const double rms = fromVelocity ? reading.velocityRms : reading.rms;
  const double scale = fromVelocity ? settings_.velocityScale : settings_.accelerationScale;
  CountHalfCyclePeaks(block, rms, settings_.sampleRate, histogram);
  reading.fatigueRate = static_cast<float>(FatigueRate(histogram, rms, scale, settings_.fatigueExponent));
  for (float& bin : histogram) {
    if (!(bin >= kFloor)) bin = kFloor;
  }
}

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

void AnalysisState::ReplaceLoadedNotANumbers() {
  for (auto& r : readings_) {
    r.rms = LoadedReading(r.rms);
    r.velocityRms = LoadedReading(r.velocityRms);
    r.fatigueRate = LoadedReading(r.fatigueRate);
  }
}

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
ChannelReadings& AnalysisState::Readings(int channel) { return readings_.at(static_cast<size_t>(channel)); }
const ChannelReadings& AnalysisState::Readings(int channel) const {
  return readings_.at(static_cast<size_t>(channel));
}

}  // namespace kelvora::analysis
