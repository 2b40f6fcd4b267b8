/*
 * Turns cursor positions into read-out text. Readout cuts each trace to the shorter of its X and Y
 * spans, finds the points nearest the base and current X with NearestIndex, and passes both
 * indexes to ReadoutLine, which formats one tab-separated line for the cursor kind. Slope reads
 * only the two points, while minimum, maximum, mean and RMS scan the inclusive range between them,
 * whichever side the base is on. Range figures skip points that are not finite or are at or below
 * the off marker. On logarithmic axes, ratios are turned into the chosen unit through the two
 * factor tables.
 */
#include "ui/graphs/CursorReadout.h"

#include <algorithm>
#include <cmath>

#include "platform/Text.h"

namespace kelvora::ui {
namespace {

constexpr double kTiny = 1e-10;
constexpr float kOff = -9999.0f;   // at or below: no value recorded there

double Shown(double v) { return std::fabs(v) < kTiny ? 0.0 : v; }

// NaN and infinities also count as no value, since isfinite rejects them before the marker test.
bool HasValue(float v) { return std::isfinite(v) && v > kOff; }

// ln ratio -> the chosen unit of a log Y axis.
double YFactor(int choice) {
  // The factor multiplies ln(ye/ys); for example, choice 3 with ye ten times ys gives 2.3026 *
  // 0.4343 = 1 decade.
  switch (choice) {
    case 1: return 8.68588963808;     // 20 / ln 10: dB of amplitude
    case 2: return 1.44269504089;     // 1 / ln 2: octaves
    case 3: return 0.434294481904;    // 1 / ln 10: decades
    default: return 4.34294481904;    // 10 / ln 10: dB of power
  }
}

// Per ln ratio of X -> per chosen unit of a log X axis.
double XFactor(int choice) {
  // The slope is dy divided by ln(xe/xs) and then multiplied by this factor, giving dy per unit;
  // for example, dy 6 over a doubling of X with choice 2 gives 6 / 0.6931 * 0.6931 = 6 per octave.
  switch (choice) {
    case 1: return 0.11512925465;     // ln 10 / 20
    case 2: return 0.69314718056;     // ln 2
    case 3: return 2.30258509299;     // ln 10
    default: return 0.230258509299;   // ln 10 / 10
  }
}

const char* ChoiceText(int choice) {
  switch (choice) {
    case 2: return "oct";
    case 3: return "dec";
    default: return "dB";
  }
}

struct Range {
  int first, last;
};
// The indexes are put in order so the range loops work whether the base cursor is left or right of
// the current one.
Range Between(int s, int e) { return {std::min(s, e), std::max(s, e)}; }

}  // namespace

// lower_bound needs xs not decreasing; it finds the first point not below x, and the point before
// it wins a tie. For example, with xs {0,1,2} and x 0.5, both distances are 0.5, so index 0 is
// returned. An x past the end gives the last index, and an x before the start gives 0.
int NearestIndex(std::span<const float> xs, double x) {
  if (xs.empty()) return -1;
  const auto it = std::lower_bound(xs.begin(), xs.end(), x, [](float a, double b) { return a < b; });
  if (it == xs.end()) return static_cast<int>(xs.size()) - 1;
  const int i = static_cast<int>(it - xs.begin());
  if (i > 0 && std::fabs(xs[i - 1] - x) <= std::fabs(xs[i] - x)) return i - 1;
  return i;
}

// On a log Y axis, both values must be positive or dy stays 0; a log X axis also needs distinct
// positive X values. For example, on linear axes from (1,10) to (3,20) the slope is 10 / 2 = 5.
double CursorSlope(const ReadoutTrace& t, int s, int e, const ReadoutAxes& axes, SlopeUnits units) {
  const double ys = t.y[s], ye = t.y[e], xs = t.x[s], xe = t.x[e];
  double dy = 0.0;
  if (axes.logY) {
    if (ys > 0.0 && ye > 0.0) dy = (std::log(ye) - std::log(ys)) * YFactor(units.y);
  } else {
    dy = ye - ys;
  }
  double slope = 0.0;
  if (axes.logX) {
    if (xs > 0.0 && xe > 0.0 && xs != xe) slope = dy / (std::log(xe) - std::log(xs)) * XFactor(units.x);
  } else if (xe != xs) {
    slope = dy / (xe - xs);
  }
  return Shown(slope);
}

// For example, a log X axis in octaves with a linear Y axis in g gives "g/oct".
std::string SlopeUnitText(const ReadoutAxes& axes, SlopeUnits units) {
  const std::string y = axes.logY ? ChoiceText(units.y) : axes.yUnit;
  const std::string x = axes.logX ? ChoiceText(units.x) : axes.xUnit;
  return y + "/" + x;
}

std::string ReadoutLine(CursorKind kind, const ReadoutTrace& t, int s, int e, const ReadoutAxes& axes,
                        SlopeUnits units) {
  using platform::FormatC;
  const char* name = t.name.c_str();
  const char* unit = axes.yUnit.c_str();
  const Range r = Between(s, e);
  // Standard and Dual read the points themselves; Delta is the absolute difference, so it does not
  // depend on which cursor is on the left.
  switch (kind) {
    case CursorKind::Standard:
      if (axes.fatigue) return FormatC("%s:\t%.4g\taccumulated %s\n", name, t.y[e], unit);
      return FormatC("%s:\t%.4g\t%s\n", name, t.y[e], unit);
    case CursorKind::Delta:
      return FormatC("Delta %s:\t%.4g\t%s\n", name, Shown(std::fabs(t.y[s] - t.y[e])), unit);
    case CursorKind::Slope:
      return FormatC("%s:\t%.4g\t%s\n", name, CursorSlope(t, s, e, axes, units),
                     SlopeUnitText(axes, units).c_str());
    case CursorKind::Minimum:
    case CursorKind::Maximum:
    case CursorKind::Mean: {
      double low = INFINITY, high = -INFINITY, sum = 0.0;
      int n = 0;
      for (int i = r.first; i <= r.last; ++i) {
        if (!HasValue(t.y[i])) continue;
        low = std::min<double>(low, t.y[i]);
        high = std::max<double>(high, t.y[i]);
        sum += t.y[i];
        ++n;
      }
      // When the range holds no valid point, all three figures read 0 instead of the infinities
      // they started from.
      if (n == 0) low = high = sum = 0.0;
      if (kind == CursorKind::Minimum) return FormatC("Min %s:\t%.4g\t%s\n", name, low, unit);
      if (kind == CursorKind::Maximum) return FormatC("Max %s:\t%.4g\t%s\n", name, high, unit);
      return FormatC("Mean %s:\t%.4g\t%s\n", name, n ? sum / n : 0.0, unit);
    }
    case CursorKind::Dual:
      return FormatC("%s:\t%.4g\t%.4g\t%s\n", name, t.y[s], t.y[e], unit);
    case CursorKind::Rms: {
      double sum = 0.0;
      int n = 0;
      for (int i = r.first; i <= r.last; ++i) {
        if (!HasValue(t.y[i])) continue;
        // A spectral density is summed as it stands, since it is already a square quantity per
        // unit of X; other traces sum their squares.
        sum += axes.spectralDensity ? t.y[i] : static_cast<double>(t.y[i]) * t.y[i];
        ++n;
      }
      double rms = 0.0;
      if (axes.spectralDensity) {
        // The line spacing; the first line sits at half of it, so it is taken further up.
        const double df = t.x.size() > 2 ? t.x[2] - t.x[1] : (t.x.size() == 2 ? t.x[1] - t.x[0] : 0.0);
        // The rectangle rule applies here; for example, density 0.01 on 100 lines spaced 5 apart
        // gives sqrt(0.01 * 100 * 5) = 2.236.
        rms = std::sqrt(std::max(0.0, sum * df));
      } else if (n > 0) {
        rms = std::sqrt(sum / n);
      }
      return FormatC("%s:\t%.4g\t%s RMS\n", name, rms, unit);
    }
  }
  // Reached only for a value outside the enum's eight kinds.
  return {};
}

std::string Readout(CursorKind kind, const std::vector<ReadoutTrace>& traces, double baseX, double currentX,
                    const ReadoutAxes& axes, SlopeUnits units) {
  std::string text;
  for (const ReadoutTrace& t : traces) {
    const std::size_t n = std::min(t.x.size(), t.y.size());
    // A trace without points gives no line at all, so s and e are never -1 below.
    if (n == 0) continue;
    const ReadoutTrace trace{t.name, t.x.first(n), t.y.first(n)};
    const int s = NearestIndex(trace.x, baseX);
    const int e = NearestIndex(trace.x, currentX);
    text += ReadoutLine(kind, trace, s, e, axes, units);
  }
  return text;
}

const char* CursorKindName(CursorKind kind) {
  switch (kind) {
    case CursorKind::Standard: return "Standard";
    case CursorKind::Delta: return "Delta";
    case CursorKind::Slope: return "Slope";
    case CursorKind::Minimum: return "Minimum";
    case CursorKind::Maximum: return "Maximum";
    case CursorKind::Mean: return "Mean";
    case CursorKind::Dual: return "Dual";
    case CursorKind::Rms: return "RMS";
  }
  return "";
}

}  // namespace kelvora::ui
