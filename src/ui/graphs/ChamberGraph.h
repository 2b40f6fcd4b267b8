#pragma once
// A graph window of a chamber document: temperature, humidity or vibration against
// time, with the set point and the selected channels in the [Graph Colors] palette.
// It reads the document only when redrawn; GraphUpdates decides when that is. The
// document must outlive the window (close a document's graphs before replacing it).
#include <QImage>
#include <QWidget>
#include <memory>
#include <vector>

#include "ui/chart/Chart.h"
#include "ui/graphs/GraphSettings.h"

namespace kelvora::chamber { class CChamberDoc; }

namespace kelvora::ui {

class CChamberGraph : public QWidget {
  Q_OBJECT

 public:
  CChamberGraph(const chamber::CChamberDoc& doc, GraphEnvironment environment,
                GraphSettings settings, QWidget* parent = nullptr);
  ~CChamberGraph() override;

  const chamber::CChamberDoc& document() const { return doc_; }
  const GraphSettings& settings() const { return settings_; }
  const GraphEnvironment& environment() const { return environment_; }
  // Both redraw at once (new units, new colours, other traces).
  void SetSettings(const GraphSettings& settings);
  void SetEnvironment(const GraphEnvironment& environment);

  // Fills the chart from the document and repaints.
  void Redraw();
  int redrawCount() const { return redrawCount_; }

  // The graph as a picture of `size`, for exports and reports.
  QImage RenderImage(QSize size);
  // The graph drawn into any device (a metafile, an SVG or PDF writer, an image) at `size`,
  // its series thinned for that size.
  bool RenderTo(QPaintDevice& device, QSize size);

  Chart& chart() { return *chart_; }
  const Chart& chart() const { return *chart_; }

 signals:
  void Redrawn();

 private:
  void Fill(int columns);

  const chamber::CChamberDoc& doc_;
  GraphEnvironment environment_;
  GraphSettings settings_;
  std::unique_ptr<Chart> chart_;
  std::vector<double> xBuffer_, yBuffer_;
  int redrawCount_ = 0;
};

}  // namespace kelvora::ui
