#pragma once
// The demand curve of the profile being edited: temperature, humidity and vibration
// against time, redrawn after every edit so the operator sees the curve before a run.
#include <QWidget>
#include <memory>

namespace kelvora::chamber { class CChamberDoc; }

namespace kelvora::ui {

class Chart;

class DemandPreview : public QWidget {
  Q_OBJECT

 public:
  explicit DemandPreview(const chamber::CChamberDoc& doc, QWidget* parent = nullptr);
  ~DemandPreview() override;

  // Draws the document's demand curve as it is now.
  void Redraw();
  Chart& chart() { return *chart_; }

 private:
  const chamber::CChamberDoc& doc_;
  std::unique_ptr<Chart> chart_;
};

}  // namespace kelvora::ui
