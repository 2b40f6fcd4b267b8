#include "ui/graphs/ChamberGraph.h"

#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "chamber/ChamberDoc.h"
#include "platform/Text.h"
#include "ui/chart/MinMaxDecimation.h"
#include "ui/graphs/AxisRules.h"
#include "ui/graphs/GraphContent.h"
#include "ui/graphs/GraphPalette.h"

namespace kelvora::ui {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

QString FromCp1252(const std::string& text) {
  return QString::fromStdString(platform::Cp1252ToUtf8(text));
}

ChartFonts GraphFonts() {
  ChartFonts fonts;
  fonts.axisNumbers = QFont("Arial", 10);
  fonts.axisTitles = QFont("Arial", 12);
  fonts.title = QFont("Arial", 14, QFont::Bold);
  return fonts;
}

// A value that can be drawn on the axis, or NaN (a gap) for the off marker and for
// values a logarithmic axis cannot show.
double Drawable(float value, bool logarithmic) {
  if (chamber::IsOff(value) || !std::isfinite(value)) return kNaN;
  if (logarithmic && value <= 0.0f) return kNaN;
  return value;
}

// The Y range the traces reach inside the X range, or nothing when no value is there.
bool DataRange(const std::vector<GraphTrace>& traces, double xMin, double xMax, double& low,
               double& high) {
  low = std::numeric_limits<double>::infinity();
  high = -low;
  for (const GraphTrace& trace : traces) {
    for (std::size_t i = 0; i < trace.y.size(); ++i) {
      if (!trace.limitLine && (trace.x[i] < xMin || trace.x[i] > xMax)) continue;
      const double v = Drawable(trace.y[i], false);
      if (std::isnan(v)) continue;
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
  return low <= high;
}

ChartAxisSetup AutoLinearY(const std::vector<GraphTrace>& traces, double xMin, double xMax) {
  double low = 0.0, high = 0.0;
  if (!DataRange(traces, xMin, xMax, low, high)) return LinearAxis(0.0, 100.0, kYDivisions);
  if (high - low < 1e-6) {
    low -= 1.0;
    high += 1.0;
  }
  // Out to whole steps, so the data never touches the frame.
  const double step = RoundedStep(high - low, kYDivisions);
  low = std::floor(low / step) * step;
  high = std::ceil(high / step) * step;
  if (high - low < 1e-9) high = low + step;
  return LinearAxis(low, high, kYDivisions);
}

}  // namespace

CChamberGraph::CChamberGraph(const chamber::CChamberDoc& doc, GraphEnvironment environment,
                             GraphSettings settings, QWidget* parent)
    : QWidget(parent),
      doc_(doc),
      environment_(std::move(environment)),
      settings_(std::move(settings)),
      chart_(CreateChart(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(chart_->widget());
  chart_->SetFonts(GraphFonts());
  resize(800, 500);
  Fill(chart_->PlotWidthPixels());
}

CChamberGraph::~CChamberGraph() = default;

void CChamberGraph::SetSettings(const GraphSettings& settings) {
  settings_ = settings;
  Redraw();
}

void CChamberGraph::SetEnvironment(const GraphEnvironment& environment) {
  environment_ = environment;
  Redraw();
}

void CChamberGraph::Redraw() {
  Fill(chart_->PlotWidthPixels());
  chart_->Replot();
  ++redrawCount_;
  emit Redrawn();
}

QImage CChamberGraph::RenderImage(QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  RenderTo(image, size);
  return image;
}

bool CChamberGraph::RenderTo(QPaintDevice& device, QSize size) {
  // Thin for the picture's own width, not the window's.
  Fill(std::max(100, size.width() - 80));
  return chart_->RenderTo(device, size);
}

void CChamberGraph::Fill(int columns) {
  const GraphTitles titles = TitlesFor(settings_, environment_);
  chart_->SetTitle(FromCp1252(titles.title));
  chart_->SetAxisTitle(ChartAxis::X, FromCp1252(titles.xAxis));
  chart_->SetAxisTitle(ChartAxis::Y, FromCp1252(titles.yAxis));
  QStringList notes;
  for (const std::string& line : settings_.legend) {
    if (!line.empty()) notes << FromCp1252(line);
  }
  chart_->SetLegendNotes(notes);

  const app::GraphColors& colors = environment_.colors;
  const bool mono = settings_.blackAndWhite;
  ChartColors chartColors;
  chartColors.plotBackground = mono ? QColor(Qt::white) : PaletteColor(colors.mainGraph);
  chartColors.grid = mono ? QColor(Qt::black) : PaletteColor(colors.gridLines);
  chartColors.legendBorder = mono ? QColor(Qt::black) : PaletteColor(colors.mainLegend);
  chart_->SetColors(chartColors);
  chart_->SetGridVisible(true);

  const std::vector<GraphTrace> traces = TracesFor(doc_, settings_, environment_);

  ChartAxisSetup x;
  if (settings_.logX) {
    x = LogAxis(settings_.xMinimum, settings_.xMaximum);
  } else if (settings_.xMaximum > settings_.xMinimum) {
    x = LinearAxis(settings_.xMinimum, settings_.xMaximum, kXDivisions);
  } else {
    // To a whole step past the end, so the last tick closes the axis.
    const double minutes = DocumentMinutes(doc_);
    const double step = RoundedStep(minutes, kXDivisions);
    x = LinearAxis(0.0, std::ceil(minutes / step - 1e-9) * step, kXDivisions);
  }
  ChartAxisSetup y;
  if (settings_.logY) {
    y = LogAxis(settings_.yMinimum, settings_.yMaximum);
  } else if (settings_.yMaximum > settings_.yMinimum) {
    y = LinearAxis(settings_.yMinimum, settings_.yMaximum, kYDivisions);
  } else {
    y = AutoLinearY(traces, x.minimum, x.maximum);
  }
  chart_->SetAxis(ChartAxis::X, x);
  chart_->SetAxis(ChartAxis::Y, y);

  chart_->ClearSeries();
  for (const GraphTrace& trace : traces) {
    const QColor color = mono ? QColor(Qt::black) : PaletteColor(trace.colorIndex);
    const int series = chart_->AddSeries(FromCp1252(trace.name), color);
    if (trace.limitLine) {
      const double v = Drawable(trace.y[0], settings_.logY);
      const double lx[2] = {x.minimum, x.maximum};
      const double ly[2] = {v, v};
      chart_->SetSeriesData(series, lx, ly);
      continue;
    }
    const std::size_t n = std::min(trace.x.size(), trace.y.size());
    xBuffer_.resize(n);
    yBuffer_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      xBuffer_[i] = trace.x[i];
      yBuffer_[i] = Drawable(trace.y[i], settings_.logY);
    }
    if (settings_.logX) {
      // Thinning works on linear columns; a log axis is rarely given long series.
      chart_->SetSeriesData(series, xBuffer_, yBuffer_);
      continue;
    }
    const DecimatedSeries thin = DecimateMinMax(xBuffer_, yBuffer_, x.minimum, x.maximum, columns);
    chart_->SetSeriesData(series, thin.x, thin.y);
  }
  chart_->SetLegendVisible(!traces.empty());
}

}  // namespace kelvora::ui
