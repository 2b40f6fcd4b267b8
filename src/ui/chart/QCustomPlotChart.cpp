#include "ui/chart/QCustomPlotChart.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <QResizeEvent>

#include "platform/Log.h"
#include "platform/Text.h"
#include "ui/chart/ChartErrors.h"

namespace kelvora::ui {
namespace {

// A fixed step with a set number of minor ticks between majors (QCustomPlot would
// otherwise choose the minor count itself).
class FixedStepTicker : public QCPAxisTickerFixed {
 public:
  explicit FixedStepTicker(int minorTicks) : minorTicks_(std::max(0, minorTicks)) {}

 protected:
  int getSubTickCount(double) override { return minorTicks_; }

 private:
  int minorTicks_;
};

QCPAxis* AxisOf(QCustomPlot* plot, ChartAxis axis) {
  return axis == ChartAxis::X ? plot->xAxis : plot->yAxis;
}

// Beside the plot the legend may take this share of the chart's width; wider, it goes
// under the plot in as many columns as fit when the plot keeps more room there.
constexpr double kLegendShare = 0.3;
const QMargins kLegendBesideMargins(0, 10, 8, 10);
const QMargins kLegendBelowMargins(8, 0, 8, 6);
constexpr QSize kSmallestChart(120, 80);
// Charts smaller than this (in logical pixels) draw their text smaller, down to the
// smallest share.
constexpr QSizeF kFullFontSize(420.0, 320.0);
constexpr double kSmallestFontScale = 0.6;

// Tells the chart its new width before the plot lays itself out at that size.
class ResizeWatcher : public QObject {
 public:
  ResizeWatcher(QObject* parent, std::function<void(QSize)> resized) : QObject(parent), resized_(std::move(resized)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) resized_(static_cast<QResizeEvent*>(event)->size());
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void(QSize)> resized_;
};

}  // namespace

std::unique_ptr<Chart> CreateChart(QWidget* parent) {
  return std::make_unique<QCustomPlotChart>(parent);
}

QCustomPlotChart::QCustomPlotChart(QWidget* parent) : plot_(new QCustomPlot(parent)) {
  if (!parent) ownedPlot_.reset(plot_);
  plot_->setNoAntialiasingOnDrag(true);
  plot_->setPlottingHints(QCP::phFastPolylines | QCP::phCacheLabels);
  plot_->plotLayout()->insertRow(0);
  title_ = new QCPTextElement(plot_, QString());
  plot_->plotLayout()->addElement(0, 0, title_);
  // The legend goes beside the plot, not over it: sixteen channels would hide the data.
  // In a narrow window it moves under the plot (ArrangeLegend).
  legendColumn_ = new QCPLayoutGrid;
  plot_->plotLayout()->addElement(1, 1, legendColumn_);
  plot_->axisRect()->insetLayout()->take(plot_->legend);
  legendColumn_->setRowSpacing(0);
  // Right under the legend, the graph's own lines of text.
  notes_ = new QCPTextElement(plot_, QString());
  notes_->setTextFlags(Qt::AlignTop | Qt::AlignLeft);
  notes_->setVisible(false);
  spacer_ = new QCPLayoutElement(plot_);
  legendColumn_->setMargins(kLegendBesideMargins);
  FillLegendColumn();
  plot_->plotLayout()->setColumnStretchFactor(1, 0.001);
  plot_->legend->setVisible(true);
  // A short line beside each name: the names need the room.
  plot_->legend->setIconSize(20, 10);
  plot_->legend->setIconTextPadding(5);
  // The layout's own minimum would be the legend's whole height beside the plot, so a
  // window with many traces could not be made smaller; the legend moves instead.
  plot_->setMinimumSize(kSmallestChart);
  resizeWatcher_ = new ResizeWatcher(plot_, [this](QSize size) {
    FitFonts(size);
    ArrangeLegend(size);
  });
  plot_->installEventFilter(resizeWatcher_);
  for (ChartAxis axis : {ChartAxis::X, ChartAxis::Y}) SetAxis(axis, ChartAxisSetup{});
}

// The plot may outlive this (its parent widget deletes it): it must not call back here.
QCustomPlotChart::~QCustomPlotChart() { delete resizeWatcher_; }

QWidget* QCustomPlotChart::widget() { return plot_; }

void QCustomPlotChart::SetErrorHandler(ErrorHandler handler) { errorHandler_ = std::move(handler); }

void QCustomPlotChart::Fail(int number) {
  platform::LogError(platform::FormatC("chart error %d: ", number) + ChartErrorText(number));
  if (errorHandler_) errorHandler_(number);
}

void QCustomPlotChart::SetTitle(const QString& title) { title_->setText(title); }

void QCustomPlotChart::SetFonts(const ChartFonts& fonts) {
  fonts_ = fonts;
  ApplyFonts();
}

void QCustomPlotChart::ApplyFonts() {
  const auto scaled = [this](QFont font) {
    if (fontScale_ == 1.0) return font;
    if (font.pointSizeF() > 0) {
      font.setPointSizeF(font.pointSizeF() * fontScale_);
    } else if (font.pixelSize() > 0) {
      font.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize() * fontScale_))));
    }
    return font;
  };
  for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis}) {
    axis->setTickLabelFont(scaled(fonts_.axisNumbers));
    axis->setLabelFont(scaled(fonts_.axisTitles));
  }
  plot_->legend->setFont(scaled(fonts_.axisNumbers));
  // Entries take the legend's font when made: those already there take it now.
  for (int i = 0; i < plot_->legend->itemCount(); ++i) {
    if (QCPAbstractLegendItem* item = plot_->legend->item(i)) item->setFont(plot_->legend->font());
  }
  notes_->setFont(scaled(fonts_.axisNumbers));
  title_->setFont(scaled(fonts_.title));
}

void QCustomPlotChart::FitFonts(QSize size) {
  if (size.width() <= 0 || size.height() <= 0) return;
  // Full size from a quarter of a laptop screen up; in steps, so a resize by a few
  // pixels does not lay the chart out again.
  const double fit = std::min(size.width() / kFullFontSize.width(), size.height() / kFullFontSize.height());
  const double scale = std::clamp(std::floor(fit * 10.0) / 10.0, kSmallestFontScale, 1.0);
  if (scale == fontScale_) return;
  fontScale_ = scale;
  ApplyFonts();
}

void QCustomPlotChart::SetColors(const ChartColors& colors) {
  plot_->axisRect()->setBackground(QBrush(colors.plotBackground));
  plot_->legend->setBrush(QBrush(colors.plotBackground));
  plot_->legend->setBorderPen(QPen(colors.legendBorder));
  gridColor_ = colors.grid;
  SetGridVisible(gridVisible_);
}

void QCustomPlotChart::SetAxis(ChartAxis which, const ChartAxisSetup& setup) {
  axes_[which == ChartAxis::X ? 0 : 1] = setup;
  QCPAxis* axis = AxisOf(plot_, which);
  if (setup.logarithmic) {
    auto ticker = QSharedPointer<QCPAxisTickerLog>::create();
    ticker->setLogBase(10.0);
    // The minor divisions of a decade are marked by the ticks at 2..9.
    ticker->setSubTickCount(std::max(0, setup.minorTicks - 1));
    axis->setScaleType(QCPAxis::stLogarithmic);
    axis->setTicker(ticker);
    axis->setNumberFormat("gb");
  } else {
    auto ticker = QSharedPointer<FixedStepTicker>::create(setup.minorTicks);
    ticker->setTickStep(setup.majorStep > 0.0 ? setup.majorStep : 1.0);
    ticker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
    axis->setScaleType(QCPAxis::stLinear);
    axis->setTicker(ticker);
    axis->setNumberFormat("g");
  }
  axis->setRange(setup.minimum, setup.maximum);
}

void QCustomPlotChart::SetAxisTitle(ChartAxis axis, const QString& title) {
  AxisOf(plot_, axis)->setLabel(title);
}

void QCustomPlotChart::SetLegendVisible(bool visible) { plot_->legend->setVisible(visible); }

void QCustomPlotChart::SetLegendNotes(const QStringList& lines) {
  notes_->setText(lines.join('\n'));
  notes_->setVisible(!lines.isEmpty());
  FillLegendColumn();
}

void QCustomPlotChart::FillLegendColumn() {
  // Elements left in a layout take their room even when hidden: only what shows is in it.
  for (QCPLayoutElement* element : {static_cast<QCPLayoutElement*>(plot_->legend), static_cast<QCPLayoutElement*>(notes_), spacer_}) {
    if (element->layout() == legendColumn_) legendColumn_->take(element);
  }
  legendColumn_->simplify();
  int row = 0;
  legendColumn_->addElement(row++, 0, plot_->legend);
  if (notes_->visible()) legendColumn_->addElement(row++, 0, notes_);
  for (int r = 0; r < row; ++r) legendColumn_->setRowStretchFactor(r, 0.001);
  if (!legendBelow_) {
    legendColumn_->addElement(row, 0, spacer_);   // pushes both up
    legendColumn_->setRowStretchFactor(row, 1000.0);
  }
}

QStringList QCustomPlotChart::LegendNotes() const {
  return notes_->visible() ? notes_->text().split('\n') : QStringList();
}

void QCustomPlotChart::SetGridVisible(bool visible) {
  gridVisible_ = visible;
  for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis}) {
    axis->grid()->setVisible(visible);
    axis->grid()->setPen(QPen(gridColor_, 0, Qt::DotLine));
  }
}

void QCustomPlotChart::ClearSeries() { plot_->clearGraphs(); }

int QCustomPlotChart::AddSeries(const QString& name, const QColor& color) {
  QCPGraph* graph = plot_->addGraph();
  graph->setName(name);
  // One pixel wide: wider antialiased lines cost seven times as much to draw.
  graph->setPen(QPen(color, 1.0));
  graph->setAdaptiveSampling(true);
  return plot_->graphCount() - 1;
}

void QCustomPlotChart::SetSeriesData(int series, std::span<const double> x,
                                     std::span<const double> y) {
  QCPGraph* graph = plot_->graph(series);
  if (!graph) return Fail(kChartErrorNoSeries);
  if (x.size() != y.size()) Fail(kChartErrorDataLengths);
  const std::size_t n = std::min(x.size(), y.size());
  try {
    QVector<QCPGraphData> points;
    points.reserve(static_cast<qsizetype>(n));
    bool ordered = true;
    for (std::size_t i = 0; i < n; ++i) {
      if (std::isnan(x[i])) {
        ordered = false;
        continue;
      }
      if (!points.isEmpty() && x[i] < points.back().key) ordered = false;
      points.push_back(QCPGraphData(x[i], y[i]));
    }
    // Out of order the engine sorts them, so the points are drawn where they belong.
    graph->data()->set(points, ordered);
    if (!ordered) Fail(kChartErrorXOrder);
  } catch (const std::bad_alloc&) {
    graph->data()->clear();
    Fail(kChartErrorMemory);
  }
}

void QCustomPlotChart::SetMarkers(const std::vector<ChartMarker>& markers) {
  for (QCPAbstractItem* item : markers_) plot_->removeItem(item);
  markers_.clear();
  for (const ChartMarker& m : markers) {
    auto* line = new QCPItemStraightLine(plot_);
    line->point1->setCoords(m.x, 0.0);
    line->point2->setCoords(m.x, 1.0);
    line->setPen(QPen(m.color, 1.0, m.dashed ? Qt::DashLine : Qt::SolidLine));
    line->setSelectable(false);
    markers_.push_back(line);
  }
}

bool QCustomPlotChart::SetAnnotations(const std::vector<ChartAnnotation>& annotations) {
  for (QCPAbstractItem* item : annotations_) plot_->removeItem(item);
  annotations_.clear();
  for (const ChartAnnotation& a : annotations) {
    auto* arrow = new QCPItemLine(plot_);
    arrow->end->setCoords(a.x, a.y);
    arrow->setHead(QCPLineEnding::esSpikeArrow);
    arrow->setPen(QPen(a.arrowColor, 1.5));
    auto* text = new QCPItemText(plot_);
    text->setText(a.text);
    text->setFont(plot_->legend->font());
    // Towards the middle of the plot from the point, by a fixed distance in pixels, so
    // the text stays inside and reads the same at every size and range.
    const QRect area = plot_->axisRect()->rect();
    const bool right = plot_->xAxis->coordToPixel(a.x) > area.center().x();
    const bool lower = plot_->yAxis->coordToPixel(a.y) > area.center().y();
    text->setPositionAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | (lower ? Qt::AlignBottom : Qt::AlignTop));
    text->setTextAlignment(Qt::AlignLeft);
    text->setPadding(QMargins(3, 2, 3, 2));
    text->setBrush(QBrush(QColor(255, 255, 255, 220)));
    text->setPen(QPen(a.arrowColor));
    // Whole even where it reaches past the plot's frame: a cut read-out misleads.
    text->setClipToAxisRect(false);
    text->position->setParentAnchor(arrow->end);
    text->position->setCoords(right ? -30.0 : 30.0, lower ? -24.0 : 24.0);
    arrow->start->setParentAnchor(right ? (lower ? text->bottomRight : text->topRight)
                                        : (lower ? text->bottomLeft : text->topLeft));
    annotations_.push_back(text);
    annotations_.push_back(arrow);
  }
  return true;
}

QPointF QCustomPlotChart::PixelToData(QPointF pixel) const {
  return {plot_->xAxis->pixelToCoord(pixel.x()), plot_->yAxis->pixelToCoord(pixel.y())};
}

int QCustomPlotChart::AnnotationCount() const { return static_cast<int>(annotations_.size() / 2); }

int QCustomPlotChart::PlotWidthPixels() const {
  const int width = plot_->axisRect()->width();
  // Before the first layout the area has no size yet; the widget's width is close.
  return width > 10 ? width : std::max(100, plot_->width() - 80);
}

void QCustomPlotChart::Replot() {
  // New series may have made the legend wider.
  ArrangeLegend(plot_->size());
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

bool QCustomPlotChart::RenderTo(QPaintDevice& device, QSize size) {
  QCPPainter painter(&device);
  if (!painter.isActive()) {
    Fail(kChartErrorPicture);
    return false;
  }
  painter.setMode(QCPPainter::pmNoCaching);
  FitFonts(size);
  ArrangeLegend(size);
  plot_->toPainter(&painter, size.width(), size.height());
  FitFonts(plot_->size());
  ArrangeLegend(plot_->size());
  return true;
}

void QCustomPlotChart::ArrangeLegend(QSize size) {
  QCPLegend* legend = plot_->legend;
  if (size.width() <= 0 || size.height() <= 0) return;
  std::vector<QSize> items;
  for (int i = 0; i < legend->itemCount(); ++i) {
    if (legend->item(i)) items.push_back(legend->item(i)->minimumOuterSizeHint());
  }
  const QMargins inner = legend->margins();
  const QSize notes = notes_->visible() ? static_cast<const QCPLayoutElement*>(notes_)->minimumOuterSizeHint() : QSize(0, 0);
  const int notesHeight = notes.height();
  const int notesWidth = notes.width();

  int itemWidth = 0, itemHeight = 0;
  for (const QSize& item : items) {
    itemWidth = std::max(itemWidth, item.width());
    itemHeight = std::max(itemHeight, item.height());
  }
  const int besideWidth = std::max(itemWidth + inner.left() + inner.right(), notesWidth) +
                          kLegendBesideMargins.left() + kLegendBesideMargins.right();

  // Under the plot: entries row by row, in as many columns as the width holds (each
  // column as wide as its widest entry).
  const int free = size.width() - kLegendBelowMargins.left() - kLegendBelowMargins.right() - inner.left() - inner.right();
  const int n = static_cast<int>(items.size());
  int columns = 1;
  for (int c = std::max(1, n); c > 1; --c) {
    int total = legend->columnSpacing() * (c - 1);
    for (int col = 0; col < c; ++col) {
      int widest = 0;
      for (int i = col; i < n; i += c) widest = std::max(widest, items[static_cast<std::size_t>(i)].width());
      total += widest;
    }
    if (total <= free) {
      columns = c;
      break;
    }
  }
  const int rows = (n + columns - 1) / columns;
  const int belowHeight = rows * itemHeight + std::max(0, rows - 1) * legend->rowSpacing() + inner.top() +
                          inner.bottom() + notesHeight + kLegendBelowMargins.top() + kLegendBelowMargins.bottom();
  // Beside while it takes a modest share of the width and its whole height fits; past
  // that wherever the plot keeps the larger area.
  const double besideArea = static_cast<double>(size.width() - besideWidth) * size.height();
  const double belowArea = static_cast<double>(size.width()) * (size.height() - belowHeight);
  const int besideHeight = n * itemHeight + std::max(0, n - 1) * legend->rowSpacing() + inner.top() + inner.bottom() +
                           notesHeight + kLegendBesideMargins.top() + kLegendBesideMargins.bottom();
  const bool besideCut = besideHeight > size.height();
  // A time axis reads better wide: under the plot also when it takes less than half the
  // height there.
  const bool belowFits = belowArea > besideArea || belowHeight < size.height() / 2;
  const bool below = (besideWidth > kLegendShare * size.width() || besideCut) && (belowFits || besideCut);
  if (!below) columns = 0;
  // Under the plot the column is no taller than the legend and notes: the plot has the rest.
  const int belowInner = below ? belowHeight - kLegendBelowMargins.top() - kLegendBelowMargins.bottom() : QWIDGETSIZE_MAX;
  if (legendColumn_->maximumSize().height() != belowInner) legendColumn_->setMaximumSize(QWIDGETSIZE_MAX, belowInner);
  if (below == legendBelow_ && columns == legendColumns_) return;

  QCPLayoutGrid* layout = plot_->plotLayout();
  layout->take(legendColumn_);
  layout->simplify();
  if (below) {
    layout->addElement(2, 0, legendColumn_);
    layout->setRowStretchFactor(2, 0.001);
    legendColumn_->setMargins(kLegendBelowMargins);
    legend->setWrap(columns);
    // Taken out in the order they were in, put back row by row.
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
  } else {
    layout->addElement(1, 1, legendColumn_);
    layout->setColumnStretchFactor(1, 0.001);
    legendColumn_->setMargins(kLegendBesideMargins);
    legend->setWrap(0);
    legend->setFillOrder(QCPLayoutGrid::foRowsFirst, true);
  }
  legendBelow_ = below;
  legendColumns_ = columns;
  FillLegendColumn();
}

QRect QCustomPlotChart::LegendArea() const {
  return plot_->legend->visible() ? plot_->legend->outerRect() : QRect();
}

QString QCustomPlotChart::Title() const { return title_->text(); }

QString QCustomPlotChart::AxisTitle(ChartAxis axis) const { return AxisOf(plot_, axis)->label(); }

ChartAxisSetup QCustomPlotChart::Axis(ChartAxis axis) const {
  return axes_[axis == ChartAxis::X ? 0 : 1];
}

int QCustomPlotChart::SeriesCount() const { return plot_->graphCount(); }

QString QCustomPlotChart::SeriesName(int series) const {
  const QCPGraph* graph = plot_->graph(series);
  return graph ? graph->name() : QString();
}

QColor QCustomPlotChart::SeriesColor(int series) const {
  const QCPGraph* graph = plot_->graph(series);
  return graph ? graph->pen().color() : QColor();
}

int QCustomPlotChart::SeriesPointCount(int series) const {
  const QCPGraph* graph = plot_->graph(series);
  return graph ? graph->dataCount() : 0;
}

}  // namespace kelvora::ui
