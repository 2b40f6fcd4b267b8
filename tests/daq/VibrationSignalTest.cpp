// The simulated accelerometer's signal: the spectrum's text form, the RMS level, the
// shape of the random spectrum and the anti-alias rule.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "analysis/RealTransform.h"
#include "daq/VibrationSignal.h"

namespace kelvora::daq {
namespace {

TEST(VibrationSpectrum, ReadsTheThreeFormsAndRefusesAnythingElse) {
  const auto sine = ParseVibrationSpectrum(" sine  120.5 ");
  ASSERT_TRUE(sine);
  EXPECT_EQ(sine->kind, VibrationSpectrum::Kind::Sine);
  EXPECT_EQ(sine->frequency, 120.5);
  const auto shaped = ParseVibrationSpectrum("random 10:0.5 100:2 1000:0.1");
  ASSERT_TRUE(shaped);
  EXPECT_EQ(shaped->kind, VibrationSpectrum::Kind::Random);
  ASSERT_EQ(shaped->breakpoints.size(), 3u);
  EXPECT_EQ(shaped->breakpoints[1], std::make_pair(100.0, 2.0));
  const auto plain = ParseVibrationSpectrum("random");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->breakpoints, ParseVibrationSpectrum(kDefaultVibrationSpectrum)->breakpoints);
  for (const char* bad : {"", "sine", "sine 0", "sine -5", "sine 10 20", "noise", "random 20:1", "random 20:1 10:1",
                          "random 20:1 80", "random 20:0 80:1", "random 20:1 80:x", "random 20:1 80:1e999",
                          "Random 20:1 80:1"}) {
    EXPECT_FALSE(ParseVibrationSpectrum(bad)) << bad;
  }
}

double Rms(const std::vector<double>& v) {
  return std::sqrt(std::inner_product(v.begin(), v.end(), v.begin(), 0.0) / static_cast<double>(v.size()));
}

// Samples in two calls, as successive blocks of a task are read.
std::vector<double> Samples(VibrationSignal& signal, double rate, std::size_t count) {
  std::vector<double> v(count);
  const std::size_t half = count / 2;
  signal.Fill(0, rate, std::span(v).first(half));
  signal.Fill(half, rate, std::span(v).subspan(half));
  return v;
}

TEST(VibrationSignal, RmsIsTheSetLevelTimesTheSensitivity) {
  struct Case {
    const char* spectrum;
    double level, rate, expectedRms;   // volts at 0.1 V/g
  };
  // A flat density from 20 to 2000 Hz sampled at 2000/s keeps (1000 - 20) / (2000 - 20)
  // of its power: what lies above half the rate is filtered out.
  const double inBand = std::sqrt(980.0 / 1980.0);
  for (const Case c : {Case{"sine 100", 2.0, 5000, 0.2}, Case{"sine 3000", 2.0, 5000, 0.0},
                       Case{"random", 1.0, 8192, 0.1}, Case{"random 50:1 500:1", 3.0, 4096, 0.3},
                       Case{"random 20:0.01 80:0.04 350:0.04 2000:0.007", 6.0, 51200, 0.6},
                       Case{"random 20:1 2000:1", 1.0, 2000, 0.1 * inBand}, Case{"random", 0.0, 8192, 0.0}}) {
    VibrationSignal signal(c.level, *ParseVibrationSpectrum(c.spectrum), 0.1, 7);
    const double rms = Rms(Samples(signal, c.rate, 1 << 16));
    EXPECT_NEAR(rms, c.expectedRms, 0.03 * c.expectedRms + 1e-9) << c.spectrum << " at " << c.rate;
  }
}

TEST(VibrationSignal, RandomPowerLiesInTheSpectrumsBand) {
  const double rate = 4096;
  const int n = 1 << 15;
  VibrationSignal signal(1.0, *ParseVibrationSpectrum("random 200:1 400:1"), 1.0, 3);
  const std::vector<double> v = Samples(signal, rate, n);
  // Averaged over segments short enough to keep the transform's planning cheap.
  constexpr int kSegment = 8192;
  analysis::RealTransform transform(kSegment);
  double inside = 0, total = 0;
  for (int start = 0; start + kSegment <= n; start += kSegment) {
    std::copy(v.begin() + start, v.begin() + start + kSegment, transform.Input().begin());
    transform.Execute();
    const auto lines = transform.Output();
    for (std::size_t k = 1; k < lines.size(); ++k) {
      const double power = std::norm(lines[k]);
      const double f = k * rate / kSegment;
      total += power;
      if (f >= 190 && f <= 410) inside += power;
    }
  }
  EXPECT_GT(inside / total, 0.97);
  // Gaussian, as random vibration is: about 68 % of the samples within one RMS.
  const double rms = Rms(v);
  const auto within = std::count_if(v.begin(), v.end(), [&](double x) { return std::abs(x) <= rms; });
  EXPECT_NEAR(static_cast<double>(within) / n, 0.683, 0.03);
}

}  // namespace
}  // namespace kelvora::daq
