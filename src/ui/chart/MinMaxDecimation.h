#pragma once
// Thinning a long series for drawing: per pixel column only the smallest and the
// largest value matter to the picture, so a column keeps those two points (in their
// order) and the line looks the same as with every point. Pure, no drawing.
#include <span>
#include <vector>

namespace kelvora::ui {

struct DecimatedSeries {
  std::vector<double> x;
  std::vector<double> y;
};

// Keeps, for each of `columns` equal slices of [xMin, xMax], the first point, the
// smallest and the largest and the last of the points inside it, in their order, plus
// the nearest point on either side of the range so the line runs to the edges. A NaN
// in `y` is a gap: the runs on either side are thinned separately and one NaN point
// stays between them. With columns < 1, or no more than 4 points per column, the
// series is copied as it is. `x` must not decrease.
DecimatedSeries DecimateMinMax(std::span<const double> x, std::span<const double> y,
                               double xMin, double xMax, int columns);

}  // namespace kelvora::ui
