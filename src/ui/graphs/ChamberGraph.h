#pragma once
// A graph window of a chamber document: one of the nine graph kinds with the set point,
// the selected channels and limit lines in the [Graph Colors] palette, the data strip
// under it, a base and a current cursor with their read-out, and up to ten annotations.
// It reads the document only when redrawn; GraphUpdates or the frame decide when that
// is. The document must outlive the window (close a document's graphs before replacing it).
#include <QImage>
#include <QPointF>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "ui/chart/Chart.h"
#include "ui/graphs/CursorReadout.h"
#include "ui/graphs/DataBottom.h"
#include "ui/graphs/GraphContent.h"
#include "ui/graphs/GraphSettings.h"

class QLabel;
namespace kelvora::chamber { class CChamberDoc; }
namespace kelvora::platform { class MachineStore; }

namespace kelvora::ui {

class CChamberGraph : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxAnnotations = 10;

  CChamberGraph(const chamber::CChamberDoc& doc, GraphEnvironment environment,
                GraphSettings settings, QWidget* parent = nullptr);
  ~CChamberGraph() override;

  const chamber::CChamberDoc& document() const { return doc_; }
  const GraphSettings& settings() const { return settings_; }
  const GraphEnvironment& environment() const { return environment_; }
  // Both redraw at once (new units, new colours, other traces).
  void SetSettings(const GraphSettings& settings);
  void SetEnvironment(const GraphEnvironment& environment);

  // Fills the chart from the document and repaints; nothing once updates are disabled.
  void Redraw();
  int redrawCount() const { return redrawCount_; }

  // The graph as a picture of `size`, for exports and reports.
  QImage RenderImage(QSize size);
  // Draws the graph into any device (a printer, an SVG picture) at `size`.
  bool RenderTo(QPaintDevice& device, QSize size);

  // --- cursors ---
  // The current cursor goes to the data point nearest to `x` (of the first trace).
  void SetCurrentCursor(double x);
  // Moves the current cursor by `points` points of the first trace.
  void StepCurrentCursor(int points);
  // The base cursor takes the current cursor's place (Home).
  void SetBaseCursor();
  void SetCursorKind(CursorKind kind);
  // PgDn / PgUp: the next or previous of the differential read-outs.
  void NextDifferentialCursor(int direction);
  CursorKind cursorKind() const { return cursorKind_; }
  void SetSlopeUnits(SlopeUnits units);
  SlopeUnits slopeUnits() const { return slopeUnits_; }
  std::optional<QPointF> currentCursor() const { return current_; }
  std::optional<QPointF> baseCursor() const { return base_; }
  // The read-out of the cursors for every trace shown; empty before a cursor is placed.
  QString ReadoutText() const;

  // --- annotations ---
  // Adds the current read-out at the current cursor; false when there is no cursor or
  // ten are shown already (or the engine refused it).
  bool AddAnnotation();
  // Removes the annotation nearest to the current cursor; false when there is none.
  bool RemoveAnnotation();
  void RemoveAllAnnotations();
  // The annotation nearest to the base cursor moves to the current cursor.
  bool MoveAnnotation();
  int annotationCount() const { return static_cast<int>(annotations_.size()); }

  // --- axes ---
  // Y limits from the data inside the X range shown; full: X from the data too.
  void AutoscaleY();
  void AutoscaleFull();

  // --- data strip ---
  QString DataBottomFieldText(int field) const;
  void SetDataBottomField(int field, DataBottomField value);
  const DataBottomLayout& dataBottom() const { return bottom_; }
  QWidget* dataBottomStrip() const { return strip_; }

  // An error of the chart engine: shown through the environment's chart-error report
  // once the drawing under way has finished; a serious one disables this graph's updates.
  void ChartFailed(int number);
  bool updatesDisabled() const { return updatesDisabled_; }

  Chart& chart() { return *chart_; }
  const Chart& chart() const { return *chart_; }

 signals:
  void Redrawn();
  void CursorChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct Annotation {
    double x, y;
    QString text;
  };

  void Fill(int columns);
  void ShowCursorsAndAnnotations();
  void RefreshDataBottom();
  void LoadDataBottomLayout();
  void ShowFieldMenu(int field, QPoint at);
  std::vector<ReadoutTrace> ReadoutTraces() const;
  ReadoutAxes Axes() const;
  QPointF Snapped(double x) const;

  const chamber::CChamberDoc& doc_;
  GraphEnvironment environment_;
  GraphSettings settings_;
  std::unique_ptr<Chart> chart_;
  QWidget* strip_ = nullptr;
  std::array<QLabel*, kDataBottomFields> fields_{};
  DataBottomLayout bottom_{};
  int bottomKind_ = 0;          // the graph kind whose strip layout is loaded
  GraphCurves curves_;
  std::vector<GraphTrace> traces_;
  GraphTitles titles_;
  std::vector<double> xBuffer_, yBuffer_;
  int redrawCount_ = 0;
  bool updatesDisabled_ = false;
  std::optional<QPointF> base_, current_;
  CursorKind cursorKind_ = CursorKind::Standard;
  SlopeUnits slopeUnits_;
  std::vector<Annotation> annotations_;
};

}  // namespace kelvora::ui
