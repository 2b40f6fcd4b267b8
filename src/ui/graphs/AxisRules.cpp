/*
 * Pure axis arithmetic for the graphs: linear steps rounded to 1, 2 or 5 times a power of ten, and
 * logarithmic ranges widened to whole decades.
 */
#include "ui/graphs/AxisRules.h"

#include <cmath>

namespace kelvora::ui {

// Span 37 in 8 divisions gives a raw step of 4.625 in decade 1, and 5 is the first multiple at or
// above it. A span that is not positive, not finite, or has fewer than one division gives 1.
double RoundedStep(double span, int divisions) {
  if (!(span > 0.0) || !std::isfinite(span) || divisions < 1) return 1.0;
  const double raw = span / divisions;
  const double decade = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0}) {
    // A little slack so that 0.2 / 1 stays 0.2 despite binary rounding.
    if (m * decade >= raw * (1.0 - 1e-9)) return m * decade;
  }
  // A raw step above 5 times its decade, e.g. 7, becomes the next decade, 10.
  return 10.0 * decade;
}

// A non-finite minimum becomes 0. A non-finite, equal or smaller maximum becomes minimum + 1.
ChartAxisSetup LinearAxis(double minimum, double maximum, int divisions) {
  if (!std::isfinite(minimum)) minimum = 0.0;
  if (!std::isfinite(maximum)) maximum = minimum + 1.0;
  if (maximum <= minimum) maximum = minimum + 1.0;
  ChartAxisSetup axis;
  axis.minimum = minimum;
  axis.maximum = maximum;
  axis.majorStep = RoundedStep(maximum - minimum, divisions);
  axis.minorTicks = 4;
  axis.logarithmic = false;
  return axis;
}

// For example, 0.5..2000 gives exponents -1 and 4, so 0.1..10000. A minimum of 0 with a maximum of
// 1000 becomes 1..1000.
ChartAxisSetup LogAxis(double minimum, double maximum) {
  if (!(maximum > 0.0) || !std::isfinite(maximum)) maximum = 1.0;
  if (!(minimum > 0.0) || !std::isfinite(minimum)) minimum = 0.001 * maximum;
  if (minimum > maximum) std::swap(minimum, maximum);
  // Whole decades; the small slack keeps 1000 at 1000 rather than 10000.
  double low = std::floor(std::log10(minimum) + 1e-9);
  double high = std::ceil(std::log10(maximum) - 1e-9);
  // Keeps at least one decade when both ends fall in the same one.
  if (high <= low) high = low + 1.0;
  ChartAxisSetup axis;
  axis.minimum = std::pow(10.0, low);
  axis.maximum = std::pow(10.0, high);
  axis.majorStep = 0.0;
  axis.minorTicks = 9;
  axis.logarithmic = true;
  return axis;
}

}  // namespace kelvora::ui
