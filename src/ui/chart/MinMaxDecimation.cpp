/*
 * Walks the points inside [xMin, xMax] once, giving each a pixel column. ColumnKeeper tracks the
 * indices of the first, lowest, highest and last point of the current column. When the column
 * changes or a NaN breaks the line, Flush writes those indices in ascending order without repeats.
 */
#include "ui/chart/MinMaxDecimation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace kelvora::ui {
namespace {

// The points of one pixel column still to be written.
class ColumnKeeper {
 public:
  ColumnKeeper(std::span<const double> x, std::span<const double> y, DecimatedSeries& out)
      : x_(x), y_(y), out_(out) {}

  // The first point of a column sets all four indices. Later points move min or max only on a
  // strict change, so ties keep the earliest index.
  void Add(std::size_t i) {
    if (!open_) {
      first_ = min_ = max_ = last_ = i;
      open_ = true;
      return;
    }
    if (y_[i] < y_[min_]) min_ = i;
    if (y_[i] > y_[max_]) max_ = i;
    last_ = i;
  }

  void Flush() {
    if (!open_) return;
    std::array<std::size_t, 4> keep{first_, min_, max_, last_};
    // Example: first 3, min 3, max 7, last 9 sort to {3,3,7,9} and unique leaves 3, 7, 9, so each
    // point is written once and in series order.
    std::sort(keep.begin(), keep.end());
    const auto end = std::unique(keep.begin(), keep.end());
    for (auto it = keep.begin(); it != end; ++it) Emit(*it);
    open_ = false;
  }

  void Emit(std::size_t i) {
    out_.x.push_back(x_[i]);
    out_.y.push_back(y_[i]);
  }

 private:
  std::span<const double> x_, y_;
  DecimatedSeries& out_;
  bool open_ = false;
  std::size_t first_ = 0, min_ = 0, max_ = 0, last_ = 0;
};

}  // namespace

DecimatedSeries DecimateMinMax(std::span<const double> x, std::span<const double> y,
                               double xMin, double xMax, int columns) {
  const std::size_t n = std::min(x.size(), y.size());
  DecimatedSeries out;
  // Few enough points, an empty x range or a NaN bound leaves nothing to gain, so the first n
  // points are copied unchanged.
  if (columns < 1 || n <= 4 * static_cast<std::size_t>(columns) || !(xMax > xMin)) {
    out.x.assign(x.begin(), x.begin() + n);
    out.y.assign(y.begin(), y.begin() + n);
    return out;
  }
  const auto xs = x.first(n);
  // The points with xMin <= x <= xMax; this relies on x not decreasing.
  const std::size_t begin = std::lower_bound(xs.begin(), xs.end(), xMin) - xs.begin();
  const std::size_t end = std::upper_bound(xs.begin(), xs.end(), xMax) - xs.begin();
  out.x.reserve(4 * columns + 4);
  out.y.reserve(4 * columns + 4);

  ColumnKeeper column(x, y, out);
  if (begin > 0) column.Emit(begin - 1);
  const double scale = columns / (xMax - xMin);
  long current = -1;
  bool lastWasGap = false;
  for (std::size_t i = begin; i < end; ++i) {
    if (std::isnan(y[i])) {
      column.Flush();
      // Only the first NaN of a run is written, so a run of NaNs leaves one gap point. Resetting
      // current makes the next point start a new column.
      if (!lastWasGap) column.Emit(i);
      lastWasGap = true;
      current = -1;
      continue;
    }
    lastWasGap = false;
    // Example: xMin 0, xMax 10 and 5 columns give scale 0.5. x = 10 gives 5, which is clamped to
    // column 4 so the right edge stays inside.
    const long bucket = std::min<long>(columns - 1, static_cast<long>((x[i] - xMin) * scale));
    if (bucket != current) {
      column.Flush();
      current = bucket;
    }
    column.Add(i);
  }
  column.Flush();
  if (end < n) column.Emit(end);
  return out;
}

}  // namespace kelvora::ui
