#pragma once
// The chart on QCustomPlot.
#include <QVector>
#include <memory>

#include "ui/chart/Chart.h"

class QCustomPlot;
class QCPTextElement;
class QCPLayoutGrid;
class QCPLayoutElement;
class QObject;
class QCPAbstractItem;

namespace kelvora::ui {

class QCustomPlotChart final : public Chart {
 public:
  explicit QCustomPlotChart(QWidget* parent);
  ~QCustomPlotChart() override;

  QWidget* widget() override;
  void SetErrorHandler(ErrorHandler handler) override;
  void SetTitle(const QString& title) override;
  void SetFonts(const ChartFonts& fonts) override;
  void SetColors(const ChartColors& colors) override;
  void SetAxis(ChartAxis axis, const ChartAxisSetup& setup) override;
  void SetAxisTitle(ChartAxis axis, const QString& title) override;
  void SetLegendVisible(bool visible) override;
  void SetLegendNotes(const QStringList& lines) override;
  void SetGridVisible(bool visible) override;
  void ClearSeries() override;
  int AddSeries(const QString& name, const QColor& color) override;
  void SetSeriesData(int series, std::span<const double> x, std::span<const double> y) override;
  void SetMarkers(const std::vector<ChartMarker>& markers) override;
  bool SetAnnotations(const std::vector<ChartAnnotation>& annotations) override;
  QPointF PixelToData(QPointF pixel) const override;
  int PlotWidthPixels() const override;
  void Replot() override;
  bool RenderTo(QPaintDevice& device, QSize size) override;
  QString Title() const override;
  QStringList LegendNotes() const override;
  QString AxisTitle(ChartAxis axis) const override;
  ChartAxisSetup Axis(ChartAxis axis) const override;
  int SeriesCount() const override;
  QString SeriesName(int series) const override;
  QColor SeriesColor(int series) const override;
  int SeriesPointCount(int series) const override;
  int AnnotationCount() const override;
  QRect LegendArea() const override;

 private:
  void Fail(int number);
  // Beside the plot, or under it when beside it would take too much of the width.
  void ArrangeLegend(QSize size);
  void FillLegendColumn();
  // Smaller fonts in a small chart (tiled windows, large screen scaling), so its titles
  // and numbers keep fitting; full size from a comfortable size up.
  void FitFonts(QSize size);
  void ApplyFonts();

  ErrorHandler errorHandler_;
  QCustomPlot* plot_;            // owned by its parent widget, or by this when it has none
  std::unique_ptr<QCustomPlot> ownedPlot_;
  QCPTextElement* title_;
  QCPTextElement* notes_;   // under the legend
  QCPLayoutGrid* legendColumn_;   // the legend and the notes
  QCPLayoutElement* spacer_;      // under them beside the plot
  QObject* resizeWatcher_ = nullptr;
  ChartFonts fonts_;          // as set; shown scaled by fontScale_
  double fontScale_ = 1.0;
  bool legendBelow_ = false;
  int legendColumns_ = 0;
  ChartAxisSetup axes_[2];
  bool gridVisible_ = true;
  QColor gridColor_ = Qt::black;
  std::vector<QCPAbstractItem*> markers_;
  std::vector<QCPAbstractItem*> annotations_;   // text and arrow of each, in pairs
};

}  // namespace kelvora::ui
