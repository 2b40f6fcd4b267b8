/*
 * Presents a metafile recorder to Qt as a paint device of fixed pixel size and resolution. It
 * answers Qt's metric queries from those two values and hands painters the MetafilePaintEngine it
 * owns.
 */
#include "ui/chart/MetafilePaintDevice.h"

#include <cmath>

#include "ui/chart/MetafilePaintEngine.h"

namespace kelvora::ui {

// A resolution of zero or less falls back to 96 dots per inch.
MetafilePaintDevice::MetafilePaintDevice(output::MetafileRecorder& recorder, QSize size, int dotsPerInch)
    : size_(size), dotsPerInch_(dotsPerInch > 0 ? dotsPerInch : 96),
      engine_(std::make_unique<MetafilePaintEngine>(recorder)) {}

MetafilePaintDevice::~MetafilePaintDevice() = default;

QPaintEngine* MetafilePaintDevice::paintEngine() const { return engine_.get(); }

int MetafilePaintDevice::metric(PaintDeviceMetric metric) const {
  auto millimetres = [this](int pixels) {
    // Physical size follows from pixels and resolution: 378 pixels at 96 dpi report as 100
    // millimetres.
    return static_cast<int>(std::lround(pixels * 25.4 / dotsPerInch_));
  };
  switch (metric) {
    case PdmWidth: return size_.width();
    case PdmHeight: return size_.height();
    case PdmWidthMM: return millimetres(size_.width());
    case PdmHeightMM: return millimetres(size_.height());
    case PdmNumColors: return 0x7fffffff;
    case PdmDepth: return 24;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return dotsPerInch_;
    case PdmDevicePixelRatio: return 1;
    // The device pixel ratio is 1, so this is the ratio scale itself.
    case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
    default: return QPaintDevice::metric(metric);
  }
}

}  // namespace kelvora::ui
