/*
 * Plots the document's demand as up to three series against time on a Chart from CreateChart,
 * which the widget fills edge to edge. Redraw reads doc_.demand anew on every call, so it must be
 * called again after the document changes; the constructor calls it once. Off or non-finite points
 * become gaps, and one Y axis covers the drawn values of all three quantities, rounded out to a
 * NiceStep tick.
 */
#include "ui/define/DemandPreview.h"

#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "chamber/ChamberDoc.h"
#include "ui/chart/Chart.h"
#include "ui/define/DefinePage.h"

namespace kelvora::ui {
namespace {

// A round tick step that gives about five to ten ticks over `span`.
double NiceStep(double span) {
  // A zero, negative or NaN span falls back to 1. Otherwise the step is the first of 1, 2 or 5
  // times the power of ten below span/6 that reaches span/6: span 60 gives raw 10, magnitude 10,
  // step 10.
  if (!(span > 0.0)) return 1.0;
  const double raw = span / 6.0;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0}) {
    if (raw <= m * magnitude) return m * magnitude;
  }
  return 10.0 * magnitude;
}

ChartAxisSetup AxisOver(double low, double high) {
  // Equal ends are widened by one each way, then both ends are pushed out to step multiples: 23 to
  // 77 (span 54, step 10) becomes 20 to 80.
  if (!(high > low)) {
    low -= 1.0;
    high += 1.0;
  }
  ChartAxisSetup axis;
  axis.majorStep = NiceStep(high - low);
  axis.minimum = std::floor(low / axis.majorStep) * axis.majorStep;
  axis.maximum = std::ceil(high / axis.majorStep) * axis.majorStep;
  return axis;
}

}  // namespace

DemandPreview::DemandPreview(const chamber::CChamberDoc& doc, QWidget* parent)
    : QWidget(parent), doc_(doc), chart_(CreateChart(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(chart_->widget());
  chart_->SetTitle("Demand");
  chart_->SetAxisTitle(ChartAxis::X, "Time (min)");
  chart_->SetLegendVisible(true);
  chart_->SetGridVisible(true);
  setMinimumSize(320, 240);
  Redraw();
}

DemandPreview::~DemandPreview() = default;

void DemandPreview::Redraw() {
  const auto& demand = doc_.demand;
  const int n = std::max(demand.count, 0);
  std::vector<double> x(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) x[static_cast<std::size_t>(j)] = demand.time[j];
  const config::UnitFactors& units = doc_.context().units;
  struct Trace {
    const chamber::SampleArray& values;
    config::Quantity quantity;
    const char* name;
    QColor color;
  };
  const Trace traces[] = {
      {demand.temperature, config::Quantity::Temperature, "Temperature", QColor(200, 0, 0)},
      {demand.humidity, config::Quantity::Humidity, "Humidity", QColor(0, 0, 200)},
      {demand.vibration, config::Quantity::Acceleration, "Vibration", QColor(0, 140, 0)},
  };
  chart_->ClearSeries();
  double low = std::numeric_limits<double>::max();
  double high = std::numeric_limits<double>::lowest();
  for (const Trace& t : traces) {
    std::vector<double> y(static_cast<std::size_t>(n));
    bool any = false;
    for (int j = 0; j < n; ++j) {
      const float v = t.values[j];
      // An off stretch is not controlled: a gap, not a dive to the marker.
      if (chamber::IsOff(v) || !std::isfinite(v)) {
        y[static_cast<std::size_t>(j)] = std::numeric_limits<double>::quiet_NaN();
        continue;
      }
      y[static_cast<std::size_t>(j)] = v;
      low = std::min(low, static_cast<double>(v));
      high = std::max(high, static_cast<double>(v));
      any = true;
    }
    if (!any) continue;   // a quantity the profile never controls is left out
    const int s = chart_->AddSeries(QString("%1 (%2)").arg(t.name, FromCoreText(units.Name(t.quantity))), t.color);
    chart_->SetSeriesData(s, x, y);
  }
  // With no drawn point low is still above high; 0 to 0 is then widened by AxisOver to -1 to 1
  // with step 0.5.
  if (low > high) low = high = 0.0;
  chart_->SetAxis(ChartAxis::Y, AxisOver(low, high));
  // The X axis runs from 0 to the last sample time, or 0 to 1 without samples.
  chart_->SetAxis(ChartAxis::X, AxisOver(0.0, n > 0 ? x.back() : 1.0));
  chart_->Replot();
}

}  // namespace kelvora::ui
