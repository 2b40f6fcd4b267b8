#include "daq/VibrationSignal.h"

#include <charconv>
#include <cmath>
#include <numbers>
#include <random>
#include <sstream>

#include "analysis/RealTransform.h"

namespace kelvora::daq {
namespace {

std::optional<double> Number(std::string_view text) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::vector<std::string> Words(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The area under one segment of a log-log straight line from (f1, p1) to (f2, p2),
// taken from f1 up to `upTo` (at most f2): p = p1 (f / f1)^b.
double SegmentPower(double f1, double p1, double f2, double p2, double upTo) {
  if (upTo <= f1) return 0.0;
  const double end = std::min(upTo, f2);
  const double b = std::log(p2 / p1) / std::log(f2 / f1);
  if (std::abs(b + 1.0) < 1e-9) return p1 * f1 * std::log(end / f1);
  return p1 * f1 / (b + 1.0) * (std::pow(end / f1, b + 1.0) - 1.0);
}

double PowerBelow(const VibrationSpectrum& s, double upTo) {
  double power = 0.0;
  for (std::size_t i = 1; i < s.breakpoints.size(); ++i) {
    const auto [f1, p1] = s.breakpoints[i - 1];
    const auto [f2, p2] = s.breakpoints[i];
    power += SegmentPower(f1, p1, f2, p2, upTo);
  }
  return power;
}

double DensityAt(const VibrationSpectrum& s, double f) {
  for (std::size_t i = 1; i < s.breakpoints.size(); ++i) {
    const auto [f1, p1] = s.breakpoints[i - 1];
    const auto [f2, p2] = s.breakpoints[i];
    if (f >= f1 && f <= f2) return p1 * std::pow(f / f1, std::log(p2 / p1) / std::log(f2 / f1));
  }
  return 0.0;
}

}  // namespace

std::optional<VibrationSpectrum> ParseVibrationSpectrum(std::string_view text) {
  const std::vector<std::string> words = Words(text);
  if (words.empty()) return std::nullopt;
  VibrationSpectrum spectrum;
  if (words[0] == "sine") {
    if (words.size() != 2) return std::nullopt;
    const auto f = Number(words[1]);
    if (!f || *f <= 0.0) return std::nullopt;
    spectrum.kind = VibrationSpectrum::Kind::Sine;
    spectrum.frequency = *f;
    return spectrum;
  }
  if (words[0] != "random") return std::nullopt;
  if (words.size() == 1) return ParseVibrationSpectrum(kDefaultVibrationSpectrum);
  if (words.size() < 3) return std::nullopt;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const auto colon = words[i].find(':');
    if (colon == std::string::npos) return std::nullopt;
    const auto f = Number(std::string_view(words[i]).substr(0, colon));
    const auto p = Number(std::string_view(words[i]).substr(colon + 1));
    if (!f || !p || *f <= 0.0 || *p <= 0.0) return std::nullopt;
    if (!spectrum.breakpoints.empty() && *f <= spectrum.breakpoints.back().first) return std::nullopt;
    spectrum.breakpoints.emplace_back(*f, *p);
  }
  return spectrum;
}

// Gaussian noise of the spectrum's shape, made segment by segment from random lines and
// joined by overlap-add: segments of kSegment samples, each starting kHop after the last,
// weighted by a sine window whose squares over two overlapping segments sum to one, so
// the variance stays constant across the joins and the result has no seams.
class VibrationSignal::Random {
 public:
  static constexpr int kSegment = 8192;
  static constexpr int kHop = kSegment / 2;

  Random(const VibrationSpectrum& spectrum, double rms, double rate, std::uint64_t seed)
      : rate_(rate), transform_(kSegment), lines_(kSegment / 2 + 1, 0.0f), window_(kSegment),
        pending_(kHop, 0.0), ready_(kHop, 0.0), engine_(seed) {
    for (int n = 0; n < kSegment; ++n) window_[n] = std::sin(std::numbers::pi * (n + 0.5) / kSegment);
    const double nyquist = rate / 2.0;
    const double total = spectrum.breakpoints.empty() ? 0.0 : PowerBelow(spectrum, spectrum.breakpoints.back().first);
    const double variance = total > 0.0 ? rms * rms * PowerBelow(spectrum, nyquist) / total : 0.0;
    double sum = 0.0;
    std::vector<double> density(lines_.size(), 0.0);
    for (int k = 1; k < kSegment / 2; ++k) {
      density[k] = DensityAt(spectrum, k * rate / kSegment);
      sum += density[k];
    }
    // A line pair contributes 2 |X|² to the variance of the unnormalised inverse
    // transform; each line is a complex Gaussian of unit mean square.
    if (sum > 0.0 && variance > 0.0) {
      for (int k = 1; k < kSegment / 2; ++k) {
        lines_[k] = static_cast<float>(std::sqrt(density[k] * variance / (2.0 * sum) * 0.5));
      }
    }
    Restart();
  }

  double rate() const { return rate_; }

  // Starts a new stream: the half segment carried over comes from a fresh segment.
  void Restart() {
    NextSegment();
    at_ = kHop;
  }

  double Next() {
    if (at_ == kHop) {
      NextSegment();
      at_ = 0;
    }
    return ready_[at_++];
  }

 private:
  void NextSegment() {
    std::span<std::complex<float>> lines = transform_.Input();
    for (std::size_t k = 0; k < lines.size(); ++k) {
      lines[k] = lines_[k] == 0.0f ? std::complex<float>() : lines_[k] * std::complex<float>(normal_(engine_), normal_(engine_));
    }
    transform_.Execute();
    const std::span<const float> g = transform_.Output();
    for (int j = 0; j < kHop; ++j) {
      ready_[j] = pending_[j] + window_[j] * g[j];
      pending_[j] = window_[kHop + j] * g[kHop + j];
    }
  }

  double rate_;
  analysis::InverseRealTransform transform_;
  std::vector<float> lines_;
  std::vector<double> window_;
  std::vector<double> pending_, ready_;
  int at_ = kHop;
  std::mt19937_64 engine_;
  std::normal_distribution<float> normal_;
};

VibrationSignal::VibrationSignal(double levelG, VibrationSpectrum spectrum, double voltsPerG, std::uint64_t seed)
    : amplitude_(std::max(0.0, levelG) * voltsPerG),
      spectrum_(std::move(spectrum)),
      phase_(std::fmod(static_cast<double>(seed % 1000) * 0.618034, 1.0)),
      seed_(seed) {}

VibrationSignal::~VibrationSignal() = default;

void VibrationSignal::Fill(std::uint64_t first, double rate, std::span<double> out) {
  if (spectrum_.kind == VibrationSpectrum::Kind::Sine) {
    const double f = spectrum_.frequency;
    const double peak = f < rate / 2.0 ? amplitude_ * std::numbers::sqrt2 : 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
      // The phase in whole turns dropped before it grows large, so precision lasts.
      const double turns = std::fmod(f * static_cast<double>(first + i) / rate + phase_, 1.0);
      out[i] = peak * std::sin(2.0 * std::numbers::pi * turns);
    }
    return;
  }
  if (!random_ || random_->rate() != rate) {
    random_ = std::make_unique<Random>(spectrum_, amplitude_, rate, seed_);
  } else if (first != next_) {
    random_->Restart();
  }
  for (double& v : out) v = random_->Next();
  next_ = first + out.size();
}

}  // namespace kelvora::daq
