#pragma once
// Axis set-up of the graphs: rounded major steps on linear axes, whole decades on
// logarithmic ones. Pure arithmetic.
#include "ui/chart/Chart.h"

namespace kelvora::ui {

// The step nearest above span / divisions among 1, 2 and 5 times a power of ten.
double RoundedStep(double span, int divisions);

// A linear axis over [minimum, maximum] with a rounded step of span / divisions and 4
// minor ticks. An empty or reversed range is widened to one unit so it can be drawn.
ChartAxisSetup LinearAxis(double minimum, double maximum, int divisions);

// A logarithmic axis: a maximum of 0 or less becomes 1.0, a minimum of 0 or less
// becomes 0.001 times the maximum, both widen to whole decades, 9 minor ticks.
ChartAxisSetup LogAxis(double minimum, double maximum);

// Divisions of the two axes: a tenth of the X range and an eighth of the Y range.
inline constexpr int kXDivisions = 10;
inline constexpr int kYDivisions = 8;

}  // namespace kelvora::ui
