#pragma once
// What the graphs and the report pictures ask of a charting engine, and nothing more:
// a titled plot with two axes, named coloured line series, a legend and a grid, drawn
// into its own widget or into any paint device. The engine behind it can be replaced
// without touching the graphs.
#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class QPaintDevice;
class QWidget;

namespace kelvora::ui {

enum class ChartAxis { X, Y };

struct ChartAxisSetup {
  double minimum = 0.0;
  double maximum = 1.0;
  double majorStep = 0.1;     // linear axes only; a log axis ticks every decade
  int minorTicks = 4;
  bool logarithmic = false;
};

struct ChartFonts {
  QFont axisNumbers;
  QFont axisTitles;
  QFont title;
};

struct ChartColors {
  QColor plotBackground = Qt::white;
  QColor grid = Qt::black;
  QColor legendBorder = Qt::black;
};

// A vertical line across the plot at a data X (the graph cursors).
struct ChartMarker {
  double x = 0.0;
  QColor color = Qt::black;
  bool dashed = false;
};

// Text placed near a data point, with an arrow pointing at it.
struct ChartAnnotation {
  QString text;
  double x = 0.0;
  double y = 0.0;
  QColor arrowColor = Qt::black;
};

class Chart {
 public:
  virtual ~Chart() = default;

  // The window the chart draws itself into.
  virtual QWidget* widget() = 0;

  // The engine's errors, by number (ChartErrors.h), as they happen; they are logged
  // whether or not a handler is set. The handler must not draw the chart again.
  using ErrorHandler = std::function<void(int number)>;
  virtual void SetErrorHandler(ErrorHandler handler) = 0;

  virtual void SetTitle(const QString& title) = 0;
  virtual void SetFonts(const ChartFonts& fonts) = 0;
  virtual void SetColors(const ChartColors& colors) = 0;
  virtual void SetAxis(ChartAxis axis, const ChartAxisSetup& setup) = 0;
  virtual void SetAxisTitle(ChartAxis axis, const QString& title) = 0;
  virtual void SetLegendVisible(bool visible) = 0;
  // Lines of text under the legend (the graph's legend lines); none: nothing shown.
  virtual void SetLegendNotes(const QStringList& lines) = 0;
  virtual void SetGridVisible(bool visible) = 0;

  // Series are numbered from 0 in the order they were added. X must not decrease; a NaN
  // in Y breaks the line there. Arrays of different lengths, an unknown series or
  // unordered X are reported as errors (the points that can be drawn still are).
  virtual void ClearSeries() = 0;
  virtual int AddSeries(const QString& name, const QColor& color) = 0;
  virtual void SetSeriesData(int series, std::span<const double> x, std::span<const double> y) = 0;

  // Replace every marker or annotation shown; false when the engine could not add them.
  virtual void SetMarkers(const std::vector<ChartMarker>& markers) = 0;
  virtual bool SetAnnotations(const std::vector<ChartAnnotation>& annotations) = 0;
  // A position in the widget, in data coordinates of the axes.
  virtual QPointF PixelToData(QPointF pixel) const = 0;

  // Width of the plotting area in pixels: how many columns a series can show.
  virtual int PlotWidthPixels() const = 0;

  // Redraws the widget with everything set so far.
  virtual void Replot() = 0;
  // Draws the whole chart into a device (an image, a printer, a vector file) at `size`.
  virtual bool RenderTo(QPaintDevice& device, QSize size) = 0;

  // What is shown, for the windows that describe a graph (and for checks).
  virtual QString Title() const = 0;
  virtual QStringList LegendNotes() const = 0;
  virtual QString AxisTitle(ChartAxis axis) const = 0;
  virtual ChartAxisSetup Axis(ChartAxis axis) const = 0;
  virtual int SeriesCount() const = 0;
  virtual QString SeriesName(int series) const = 0;
  virtual QColor SeriesColor(int series) const = 0;
  virtual int SeriesPointCount(int series) const = 0;
  virtual int AnnotationCount() const = 0;
  // Where the legend was last laid out in the widget; empty when it is hidden.
  virtual QRect LegendArea() const = 0;
};

// The engine in use, drawing into a new child widget of `parent`.
std::unique_ptr<Chart> CreateChart(QWidget* parent = nullptr);

}  // namespace kelvora::ui
