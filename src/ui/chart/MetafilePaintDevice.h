#pragma once
// A paint device whose painting is recorded as metafile records: the same chart code that
// paints the window paints a WMF or EMF picture. Lines, polygons, rectangles, ellipses and
// text go out as vector records with their pens, brushes, fonts and clipping; curves are
// flattened; pictures inside the drawing (pixmaps) are left out.
#include <QPaintDevice>
#include <QSize>
#include <memory>

namespace kelvora::output { class MetafileRecorder; }

namespace kelvora::ui {

class MetafilePaintEngine;

class MetafilePaintDevice : public QPaintDevice {
 public:
  // `recorder` receives the drawing; `size` in pixels at `dotsPerInch` (fonts in points
  // are sized by it).
  MetafilePaintDevice(output::MetafileRecorder& recorder, QSize size, int dotsPerInch = 96);
  ~MetafilePaintDevice() override;

  QPaintEngine* paintEngine() const override;

 protected:
  int metric(PaintDeviceMetric metric) const override;

 private:
  QSize size_;
  int dotsPerInch_;
  std::unique_ptr<MetafilePaintEngine> engine_;
};

}  // namespace kelvora::ui
