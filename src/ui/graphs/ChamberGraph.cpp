/*
 * Draws curves computed from a chamber document on a chart, with two cursors, text annotations and
 * a strip of data fields under the plot. Fill is the central step: it sets titles and colours,
 * computes curves and traces, chooses both axes, thins each trace to the plot's pixel columns, and
 * then redraws the markers and the strip. Redraw runs Fill and replots. Cursors snap to points of
 * the first non-limit trace, and annotations are kept in data coordinates and handed to the chart
 * again on every fill.
 */
#include "ui/graphs/ChamberGraph.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "chamber/ChamberDoc.h"
#include "platform/Text.h"
#include "ui/chart/ChartErrors.h"
#include "ui/chart/MinMaxDecimation.h"
#include "ui/graphs/AxisRules.h"
#include "ui/graphs/GraphPalette.h"

namespace kelvora::ui {
namespace {

// A NaN y value leaves a gap in a series.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Names, titles and labels are held in Windows-1252 and are converted to UTF-8 before they become
// QStrings.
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
  // Covers the off marker, infinities and NaN. On a log axis, zero and negative values are dropped
  // as well.
  if (chamber::IsOff(value) || !std::isfinite(value)) return kNaN;
  if (logarithmic && value <= 0.0f) return kNaN;
  return value;
}

// Starts inverted (low = +inf, high = -inf), so the extent stays empty until the first Add.
struct Extent {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  bool empty() const { return !(low <= high); }
  void Add(double v) {
    low = std::min(low, v);
    high = std::max(high, v);
  }
};

// The Y values the traces reach inside the X range (positive ones only for a log axis).
Extent YExtent(const std::vector<GraphTrace>& traces, double xMin, double xMax, bool logarithmic) {
  Extent e;
  for (const GraphTrace& trace : traces) {
    for (std::size_t i = 0; i < trace.y.size(); ++i) {
      // A limit line is drawn across the whole X axis, so its level counts whatever the X range
      // is.
      if (!trace.limitLine && (trace.x[i] < xMin || trace.x[i] > xMax)) continue;
      const double v = Drawable(trace.y[i], logarithmic);
      if (!std::isnan(v)) e.Add(v);
    }
  }
  return e;
}

Extent XExtent(const std::vector<GraphTrace>& traces, bool logarithmic) {
  Extent e;
  for (const GraphTrace& trace : traces) {
    // Limit lines have no X of their own. A log axis takes only positive X values.
    if (trace.limitLine) continue;
    for (float x : trace.x) {
      if (std::isfinite(x) && (!logarithmic || x > 0.0f)) e.Add(x);
    }
  }
  return e;
}

ChartAxisSetup AutoLinearY(const std::vector<GraphTrace>& traces, double xMin, double xMax) {
  Extent e = YExtent(traces, xMin, xMax, false);
  // Without any drawable point in range, the axis is 0..100.
  if (e.empty()) return LinearAxis(0.0, 100.0, kYDivisions);
  double low = e.low, high = e.high;
  if (high - low < 1e-6 * std::max(1.0, std::fabs(high))) {
    // A flat trace gets a tenth of its level either side. One at zero (no vibration yet,
    // or the last bits of rounding noise) gets -1..1: scaled to the noise, the axis
    // would read in units of 1e-9 and the zero line would look like a signal.
    const double level = std::max(std::fabs(low), std::fabs(high));
    const double pad = level < 1e-6 ? 1.0 : level * 0.1;
    const double middle = level < 1e-6 ? 0.0 : (low + high) / 2.0;
    low = middle - pad;
    high = middle + pad;
  }
  // Out to whole steps, so the data never touches the frame.
  const double step = RoundedStep(high - low, kYDivisions);
  low = std::floor(low / step) * step;
  high = std::ceil(high / step) * step;
  // Keeps at least one step of height.
  if (high - low < step * 1e-9) high = low + step;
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
  // Data fields sit in a grid of four columns. Right-clicking a label opens the menu for that
  // field's index.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(chart_->widget(), 1);
  strip_ = new QWidget(this);
  auto* grid = new QGridLayout(strip_);
  grid->setContentsMargins(6, 2, 6, 2);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(0);
  for (int i = 0; i < kDataBottomFields; ++i) {
    auto* label = new QLabel(strip_);
    label->setFont(QFont("Courier New", 9));
    label->setContextMenuPolicy(Qt::CustomContextMenu);
    label->setToolTip("Right-click to choose what this field shows");
    connect(label, &QLabel::customContextMenuRequested, this,
            [this, i, label](const QPoint& at) { ShowFieldMenu(i, label->mapToGlobal(at)); });
    grid->addWidget(label, i / 4, i % 4);
    fields_[static_cast<std::size_t>(i)] = label;
  }
  layout->addWidget(strip_);
  chart_->SetFonts(GraphFonts());
  chart_->SetErrorHandler([this](int number) { ChartFailed(number); });
  // The filter catches mouse presses on the chart's own widget, and strong focus lets the arrow
  // keys reach keyPressEvent.
  chart_->widget()->installEventFilter(this);
  setFocusPolicy(Qt::StrongFocus);
  resize(800, 500);
  // The layout is loaded before the first Fill, because Fill ends with a refresh of the strip that
  // reads bottom_.
  LoadDataBottomLayout();
  Fill(chart_->PlotWidthPixels());
}

CChamberGraph::~CChamberGraph() = default;

void CChamberGraph::SetSettings(const GraphSettings& settings) {
  // The kind is compared before settings_ is overwritten. When the kind stays the same, the
  // cursors keep their X positions.
  const bool kindChanged = settings.kind != settings_.kind;
  settings_ = settings;
  if (kindChanged) {
    // Other data, other X: the cursors and annotations of the old kind mean nothing here.
    base_.reset();
    current_.reset();
    annotations_.clear();
    emit CursorChanged();
  }
  Redraw();
}

void CChamberGraph::SetEnvironment(const GraphEnvironment& environment) {
  environment_ = environment;
  Redraw();
}

void CChamberGraph::Redraw() {
  // After a serious chart error, nothing is filled or replotted again; this file never clears the
  // flag. redrawCount_ and Redrawn let observers count completed redraws.
  if (updatesDisabled_) return;
  Fill(chart_->PlotWidthPixels());
  chart_->Replot();
  ++redrawCount_;
  emit Redrawn();
}

void CChamberGraph::ChartFailed(int number) {
  // The chart calls this handler while it is drawing. The flag takes effect at once, and the
  // report is queued so it runs from the event loop after drawing returns.
  if (IsSeriousChartError(number)) updatesDisabled_ = true;
  ChartErrorReport* report = environment_.chartErrors;
  if (!report) return;
  // Not from inside the drawing: a message box there would let the next redraw in.
  QMetaObject::invokeMethod(this, [report, number] { report->Show(number); }, Qt::QueuedConnection);
}

QImage CChamberGraph::RenderImage(QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // The format has alpha, so the image is filled white to avoid a transparent background.
  image.fill(Qt::white);
  RenderTo(image, size);
  return image;
}

bool CChamberGraph::RenderTo(QPaintDevice& device, QSize size) {
  // Thin for the picture's own width, not the window's; then back for the window.
  Fill(std::max(100, size.width() - 80));
  const bool ok = chart_->RenderTo(device, size);
  Fill(chart_->PlotWidthPixels());
  return ok;
}

// columns is the number of pixel columns the thinning targets. Curves are computed into curves_
// before the traces are built from them. The X axis is chosen before the Y axis because the
// automatic Y range looks only at points inside X.
void CChamberGraph::Fill(int columns) {
  titles_ = TitlesFor(settings_, environment_);
  chart_->SetTitle(FromCp1252(titles_.title));
  chart_->SetAxisTitle(ChartAxis::X, FromCp1252(titles_.xAxis));
  chart_->SetAxisTitle(ChartAxis::Y, FromCp1252(titles_.yAxis));
  QStringList notes;
  for (const std::string& line : settings_.legend) {
    if (!line.empty()) notes << FromCp1252(line);
  }
  chart_->SetLegendNotes(notes);

  const config::GraphColors& colors = environment_.colors;
  const bool mono = settings_.blackAndWhite;
  ChartColors chartColors;
  chartColors.plotBackground = mono ? QColor(Qt::white) : PaletteColor(colors.mainGraph);
  chartColors.grid = mono ? QColor(Qt::black) : PaletteColor(colors.gridLines);
  chartColors.legendBorder = mono ? QColor(Qt::black) : PaletteColor(colors.mainLegend);
  chart_->SetColors(chartColors);
  chart_->SetGridVisible(true);

  ComputeCurves(doc_, settings_, curves_);
  traces_ = TracesFor(doc_, settings_, environment_, curves_);

  ChartAxisSetup x;
  // The X axis comes from the first rule that applies: a log axis, an explicit range with maximum
  // above minimum, a time graph's 0..document length, or else the data's own extent.
  if (settings_.logX) {
    x = LogAxis(settings_.xMinimum, settings_.xMaximum);
  } else if (settings_.xMaximum > settings_.xMinimum) {
    x = LinearAxis(settings_.xMinimum, settings_.xMaximum, kXDivisions);
  } else if (IsTimeGraph(settings_.kind)) {
    // To a whole step past the end, so the last tick closes the axis.
    const double minutes = DocumentMinutes(doc_);
    const double step = RoundedStep(minutes, kXDivisions);
    // For example, 47 minutes gives a step of 5 and an axis of 0..50. The -1e-9 keeps an exact 50
    // from rounding up to 55, and 0 minutes ends as 0..1.
    x = LinearAxis(0.0, std::ceil(minutes / step - 1e-9) * step, kXDivisions);
  } else {
    const Extent e = XExtent(traces_, false);
    x = e.empty() ? LinearAxis(0.0, 1.0, kXDivisions) : LinearAxis(e.low, e.high, kXDivisions);
  }
  ChartAxisSetup y;
  if (settings_.logY) {
    y = LogAxis(settings_.yMinimum, settings_.yMaximum);
  } else if (settings_.yMaximum > settings_.yMinimum) {
    y = LinearAxis(settings_.yMinimum, settings_.yMaximum, kYDivisions);
  } else {
    y = AutoLinearY(traces_, x.minimum, x.maximum);
  }
  chart_->SetAxis(ChartAxis::X, x);
  chart_->SetAxis(ChartAxis::Y, y);

  chart_->ClearSeries();
  for (const GraphTrace& trace : traces_) {
    const QColor color = mono ? QColor(Qt::black) : PaletteColor(trace.colorIndex);
    const int series = chart_->AddSeries(FromCp1252(trace.name), color);
    // A limit line becomes a two-point series across the current X axis at its first y value. An
    // off level becomes NaN and so draws nothing.
    if (trace.limitLine) {
      const double v = Drawable(trace.y[0], settings_.logY);
      const double lx[2] = {x.minimum, x.maximum};
      const double ly[2] = {v, v};
      chart_->SetSeriesData(series, lx, ly);
      continue;
    }
    // The two buffers are members, so they keep their capacity between fills.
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
    // Points are thinned to the visible X range and the given number of columns.
    const DecimatedSeries thin = DecimateMinMax(xBuffer_, yBuffer_, x.minimum, x.maximum, columns);
    chart_->SetSeriesData(series, thin.x, thin.y);
  }
  // The legend is shown only when there are traces.
  chart_->SetLegendVisible(!traces_.empty());
  ShowCursorsAndAnnotations();
  RefreshDataBottom();
}

// --- cursors ---

std::vector<ReadoutTrace> CChamberGraph::ReadoutTraces() const {
  std::vector<ReadoutTrace> out;
  for (const GraphTrace& t : traces_) {
    // Limit lines are left out of the read-out, and names are passed on as UTF-8.
    if (!t.limitLine) out.push_back(ReadoutTrace{platform::Cp1252ToUtf8(t.name), t.x, t.y});
  }
  return out;
}

ReadoutAxes CChamberGraph::Axes() const {
  ReadoutAxes axes;
  axes.logX = settings_.logX;
  axes.logY = settings_.logY;
  axes.xUnit = platform::Cp1252ToUtf8(titles_.xUnit);
  axes.yUnit = platform::Cp1252ToUtf8(titles_.yUnit);
  axes.spectralDensity = settings_.kind == kSpectrumGraph;
  axes.fatigue = settings_.kind == kFatigueGraph;
  return axes;
}

QPointF CChamberGraph::Snapped(double x) const {
  for (const GraphTrace& t : traces_) {
    if (t.limitLine) continue;
    const std::size_t n = std::min(t.x.size(), t.y.size());
    // The first non-limit trace that yields an index wins. A y value that cannot be drawn reads as
    // 0, and with no usable trace the point is (x, 0).
    const int i = NearestIndex(t.x.first(n), x);
    if (i < 0) continue;
    // Uses the linear rule even for a log Y axis, so zero and negative values are kept.
    const double y = Drawable(t.y[static_cast<std::size_t>(i)], false);
    return QPointF(t.x[static_cast<std::size_t>(i)], std::isnan(y) ? 0.0 : y);
  }
  return QPointF(x, 0.0);
}

void CChamberGraph::SetCurrentCursor(double x) {
  current_ = Snapped(x);
  // The first placement also sets the base, so the read-out starts with a zero-width span.
  if (!base_) base_ = current_;
  ShowCursorsAndAnnotations();
  chart_->Replot();
  emit CursorChanged();
}

void CChamberGraph::StepCurrentCursor(int points) {
  for (const GraphTrace& t : traces_) {
    if (t.limitLine || t.x.empty()) continue;
    const std::size_t n = std::min(t.x.size(), t.y.size());
    // Steps through the points of the first non-empty, non-limit trace. Without a current cursor,
    // counting starts at index 0, so Right lands on index 1. The result is clamped to the trace's
    // ends.
    const int at = current_ ? NearestIndex(t.x.first(n), current_->x()) : 0;
    const int next = std::clamp(at + points, 0, static_cast<int>(n) - 1);
    SetCurrentCursor(t.x[static_cast<std::size_t>(next)]);
    return;
  }
}

void CChamberGraph::SetBaseCursor() {
  // A base cursor can only copy an existing current cursor.
  if (!current_) return;
  base_ = current_;
  ShowCursorsAndAnnotations();
  chart_->Replot();
  emit CursorChanged();
}

void CChamberGraph::SetCursorKind(CursorKind kind) {
  cursorKind_ = kind;
  emit CursorChanged();
}

void CChamberGraph::NextDifferentialCursor(int direction) {
  // Delta .. RMS; the standard read-out is End's alone.
  constexpr int kFirst = static_cast<int>(CursorKind::Delta);
  constexpr int kCount = kCursorKindCount - kFirst;
  const int at = std::max(0, static_cast<int>(cursorKind_) - kFirst);
  // From Standard, +1 goes to Delta and -1 goes to the last kind. Otherwise the double modulo
  // wraps both ways: at index 0 with direction -1, (-1 % kCount + kCount) % kCount gives kCount -
  // 1.
  const int next = cursorKind_ == CursorKind::Standard ? (direction > 0 ? 0 : kCount - 1)
                                                       : ((at + direction) % kCount + kCount) % kCount;
  SetCursorKind(static_cast<CursorKind>(kFirst + next));
}

void CChamberGraph::SetSlopeUnits(SlopeUnits units) {
  slopeUnits_ = units;
  emit CursorChanged();
}

QString CChamberGraph::ReadoutText() const {
  if (!current_) return {};
  // Without a base cursor, the read-out spans from the current cursor to itself.
  const double base = base_ ? base_->x() : current_->x();
  return QString::fromStdString(Readout(cursorKind_, ReadoutTraces(), base, current_->x(), Axes(), slopeUnits_));
}

void CChamberGraph::ShowCursorsAndAnnotations() {
  const QColor arrow = PaletteColor(environment_.colors.arrow);
  std::vector<ChartMarker> markers;
  // The base marker is drawn only when its X differs from the current one, so cursors that
  // coincide show one arrow.
  if (base_ && current_ && base_->x() != current_->x()) markers.push_back({base_->x(), arrow, true});
  if (current_) markers.push_back({current_->x(), arrow, false});
  chart_->SetMarkers(markers);
  std::vector<ChartAnnotation> shown;
  for (const Annotation& a : annotations_) shown.push_back({a.text, a.x, a.y, arrow});
  chart_->SetAnnotations(shown);
}

// --- annotations ---

bool CChamberGraph::AddAnnotation() {
  // Needs a current cursor and stays within kMaxAnnotations. The text is the current read-out with
  // tabs turned into spaces, placed at the snapped cursor point.
  if (!current_ || annotations_.size() >= static_cast<std::size_t>(kMaxAnnotations)) return false;
  QString text = ReadoutText();
  text.replace('\t', ' ');
  annotations_.push_back({current_->x(), current_->y(), text.trimmed()});
  ShowCursorsAndAnnotations();
  // If the chart kept fewer annotations than the list holds, the new one is withdrawn and false is
  // returned, so the list always matches what the chart shows.
  if (chart_->AnnotationCount() != static_cast<int>(annotations_.size())) {
    annotations_.pop_back();
    ShowCursorsAndAnnotations();
    return false;
  }
  chart_->Replot();
  return true;
}

namespace {
template <typename List>
int NearestAnnotation(const List& list, double x) {
  // Returns the annotation with the smallest X distance; ties go to the earlier one, and an empty
  // list gives -1.
  int best = -1;
  for (int i = 0; i < static_cast<int>(list.size()); ++i) {
    if (best < 0 || std::fabs(list[i].x - x) < std::fabs(list[best].x - x)) best = i;
  }
  return best;
}
}  // namespace

bool CChamberGraph::RemoveAnnotation() {
  // Removes the annotation nearest the current cursor, or nearest x = 0 when there is no cursor.
  const int i = NearestAnnotation(annotations_, current_ ? current_->x() : 0.0);
  if (i < 0) return false;
  annotations_.erase(annotations_.begin() + i);
  ShowCursorsAndAnnotations();
  chart_->Replot();
  return true;
}

void CChamberGraph::RemoveAllAnnotations() {
  annotations_.clear();
  ShowCursorsAndAnnotations();
  chart_->Replot();
}

bool CChamberGraph::MoveAnnotation() {
  if (!current_) return false;
  // The annotation nearest the base cursor (or the current one, when there is no base) moves to
  // the current cursor. So: put the base near an annotation, place the current cursor, then move.
  const int i = NearestAnnotation(annotations_, base_ ? base_->x() : current_->x());
  if (i < 0) return false;
  annotations_[static_cast<std::size_t>(i)].x = current_->x();
  annotations_[static_cast<std::size_t>(i)].y = current_->y();
  ShowCursorsAndAnnotations();
  chart_->Replot();
  return true;
}

// --- axes ---

void CChamberGraph::AutoscaleY() {
  // Uses the X range the chart shows now. The result is written into settings_, so later fills
  // keep it as an explicit Y range. An empty extent changes nothing and does not redraw.
  const ChartAxisSetup x = chart_->Axis(ChartAxis::X);
  const Extent e = YExtent(traces_, x.minimum, x.maximum, settings_.logY);
  if (e.empty()) return;
  settings_.yMinimum = e.low;
  settings_.yMaximum = e.high;
  if (!settings_.logY) {
    // The linear rule rounds out to whole steps; a flat trace still gets some height.
    const ChartAxisSetup y = AutoLinearY(traces_, x.minimum, x.maximum);
    settings_.yMinimum = y.minimum;
    settings_.yMaximum = y.maximum;
  }
  Redraw();
}

void CChamberGraph::AutoscaleFull() {
  const Extent e = XExtent(traces_, settings_.logX);
  // An X extent of a single point leaves the X settings as they were.
  if (!e.empty() && e.high > e.low) {
    settings_.xMinimum = e.low;
    settings_.xMaximum = e.high;
  }
  // Fill sets the chart's X axis, which AutoscaleY then reads.
  Fill(chart_->PlotWidthPixels());   // the Y extent is taken inside the new X range
  AutoscaleY();
}

// --- data strip ---

void CChamberGraph::LoadDataBottomLayout() {
  // Layouts are stored by machine and graph kind. bottomKind_ records which kind bottom_ belongs
  // to, so a later kind change makes RefreshDataBottom reload it.
  bottomKind_ = settings_.kind;
  bottom_ = LoadDataBottom(environment_.machine, bottomKind_);
}

QString CChamberGraph::DataBottomFieldText(int field) const {
  // at() throws std::out_of_range for a field outside the strip.
  return fields_.at(static_cast<std::size_t>(field))->text();
}

void CChamberGraph::SetDataBottomField(int field, DataBottomField value) {
  bottom_.at(static_cast<std::size_t>(field)) = value;
  // Without machine settings the choice lasts only for this widget.
  if (environment_.machine) SaveDataBottom(*environment_.machine, bottomKind_, bottom_);
  RefreshDataBottom();
}

void CChamberGraph::RefreshDataBottom() {
  strip_->setVisible(settings_.dataAtBottom);
  // A hidden strip is not refreshed. The layout is reloaded first if the graph kind changed.
  if (!settings_.dataAtBottom) return;
  if (bottomKind_ != settings_.kind) LoadDataBottomLayout();
  const config::GraphColors& colors = environment_.colors;
  for (int i = 0; i < kDataBottomFields; ++i) {
    QLabel* label = fields_[static_cast<std::size_t>(i)];
    label->setText(FromCp1252(DataBottomText(bottom_[static_cast<std::size_t>(i)], doc_, environment_.units)));
    const QColor color = settings_.blackAndWhite ? QColor(Qt::black) : PaletteColor(colors.bottomDataFields[static_cast<std::size_t>(i)]);
    label->setStyleSheet(QString("color: %1").arg(color.name()));
  }
}

void CChamberGraph::ShowFieldMenu(int field, QPoint at) {
  QMenu menu(this);
  QMenu* kinds = menu.addMenu("Show");
  for (int k = 0; k < kDataBottomKinds; ++k) {
    // Each entry replaces one property of the field through SetDataBottomField, so the choice is
    // saved and shown. The check mark shows the current value.
    QAction* a = kinds->addAction(DataBottomKindName(k), this, [this, field, k] {
      DataBottomField f = bottom_[static_cast<std::size_t>(field)];
      f.kind = k;
      SetDataBottomField(field, f);
    });
    a->setCheckable(true);
    a->setChecked(bottom_[static_cast<std::size_t>(field)].kind == k);
  }
  QMenu* channels = menu.addMenu("Channel");
  // Channels 0..15 are listed as 1..16.
  for (int c = 0; c < 16; ++c) {
    QAction* a = channels->addAction(QString("Channel %1").arg(c + 1), this, [this, field, c] {
      DataBottomField f = bottom_[static_cast<std::size_t>(field)];
      f.channel = c;
      SetDataBottomField(field, f);
    });
    a->setCheckable(true);
    a->setChecked(bottom_[static_cast<std::size_t>(field)].channel == c);
  }
  menu.exec(at);
}

// --- input ---

bool CChamberGraph::eventFilter(QObject* watched, QEvent* event) {
  // Only a left press on the chart widget is consumed. It takes the focus, so the arrow keys then
  // move the cursor it places. All other events pass on.
  if (watched == chart_->widget() && event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) {
      setFocus();
      SetCurrentCursor(chart_->PixelToData(mouse->position()).x());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CChamberGraph::keyPressEvent(QKeyEvent* event) {
  // Shift moves the cursor 10 points instead of 1. Other keys go to QWidget.
  const int step = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
  switch (event->key()) {
    case Qt::Key_Left: StepCurrentCursor(-step); return;
    case Qt::Key_Right: StepCurrentCursor(step); return;
    default: QWidget::keyPressEvent(event);
  }
}

}  // namespace kelvora::ui
