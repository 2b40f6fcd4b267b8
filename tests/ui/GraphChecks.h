#pragma once
// What the graph tests read off a chart or a picture of it.
#include <QImage>
#include <QStringList>

#include "ui/chart/Chart.h"

namespace kelvora::testing {

inline QStringList SeriesNames(const ui::Chart& chart) {
  QStringList names;
  for (int s = 0; s < chart.SeriesCount(); ++s) names << chart.SeriesName(s);
  return names;
}

// Strongly coloured pixels inside the plot of a 1000 x 600 picture: traces were drawn.
// Every pixel counts: a flat one-pixel trace lies on whichever row the fonts leave it.
inline int ColouredPixels(const QImage& image) {
  int coloured = 0;
  for (int y = 100; y < 500; ++y) {
    for (int x = 100; x < 700; ++x) {
      if (image.pixelColor(x, y).saturation() > 80) ++coloured;
    }
  }
  return coloured;
}

}  // namespace kelvora::testing
