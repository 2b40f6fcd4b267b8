/*
 * Produces the bytes of a picture file from a painting callback, taking one of four routes by
 * format. WMF and EMF go through a metafile recorder behind MetafilePaintDevice. BMP and PNG are
 * painted into a white RGB image that is then reduced to a 256-colour palette. SVG and PDF use
 * Qt's generator or PDF writer into a memory buffer. Every route paints at kPictureDotsPerInch and
 * returns empty bytes when the callback reports failure. The remaining functions map between
 * formats, extensions and Save As filter indices, and convert millimetres to pixels.
 */
#include "ui/chart/ChartPictures.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <cmath>

#include "output/BmpWriter.h"
#include "output/EmfRecorder.h"
#include "output/PngWriter.h"
#include "output/WmfRecorder.h"
#include "platform/Text.h"
#include "ui/chart/Chart.h"
#include "ui/chart/MetafilePaintDevice.h"

namespace kelvora::ui {
namespace {

std::vector<std::uint8_t> Bytes(const QByteArray& data) {
  return std::vector<std::uint8_t>(data.begin(), data.end());
}

std::vector<std::uint8_t> RecordMetafile(const PaintPicture& paint, QSize size, PictureFormat format) {
  std::unique_ptr<output::MetafileRecorder> recorder;
  if (format == PictureFormat::Emf) {
    recorder = std::make_unique<output::EmfRecorder>(size.width(), size.height(), kPictureDotsPerInch);
  } else {
    recorder = std::make_unique<output::WmfRecorder>(size.width(), size.height(), kPictureDotsPerInch);
  }
  {
    // The device, which owns the engine writing into the recorder, is destroyed in this scope
    // before Finish collects the bytes.
    MetafilePaintDevice device(*recorder, size, kPictureDotsPerInch);
    if (!paint(device, size)) return {};
  }
  return recorder->Finish();
}

std::vector<std::uint8_t> RenderRaster(const PaintPicture& paint, QSize size, PictureFormat format) {
  QImage image(size, QImage::Format_RGB32);
  if (image.isNull()) return {};
  // 96 dots per inch is about 3779.5 dots per metre, stored as 3780.
  image.setDotsPerMeterX(static_cast<int>(std::lround(kPictureDotsPerInch / 0.0254)));
  image.setDotsPerMeterY(image.dotsPerMeterX());
  // A new RGB32 image holds uninitialised pixels, so the page is whitened before painting.
  image.fill(Qt::white);
  if (!paint(image, size)) return {};
  const output::IndexedImage indexed = ToIndexedImage(image);
  return format == PictureFormat::Png ? output::EncodePng8(indexed) : output::EncodeBmpRle8(indexed, kPictureDotsPerInch);
}

std::vector<std::uint8_t> RenderSvg(const PaintPicture& paint, QSize size) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(size);
  // A view box equal to the size makes one SVG unit one picture pixel.
  svg.setViewBox(QRect(QPoint(0, 0), size));
  svg.setResolution(kPictureDotsPerInch);
  if (!paint(svg, size)) return {};
  return Bytes(buffer.data());
}

std::vector<std::uint8_t> RenderPdf(const PaintPicture& paint, QSize size) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    // The writer lives in an inner scope, so it is gone before the buffer's bytes are copied.
    QPdfWriter pdf(&buffer);
    pdf.setResolution(kPictureDotsPerInch);
    // The page is the picture's physical size at 96 dpi: 960 by 480 pixels give 254 by 127
    // millimetres.
    pdf.setPageSize(QPageSize(QSizeF(size.width() * 25.4 / kPictureDotsPerInch, size.height() * 25.4 / kPictureDotsPerInch),
                              QPageSize::Millimeter));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    if (!paint(pdf, size)) return {};
  }
  return Bytes(buffer.data());
}

}  // namespace

QSize PictureSizeForMillimetres(double widthMm, double heightMm) {
  // At least one pixel per side; 100 mm gives 100 * 96 / 25.4 = 377.95, rounded to 378.
  auto pixels = [](double mm) { return std::max(1, static_cast<int>(std::lround(mm * kPictureDotsPerInch / 25.4))); };
  return QSize(pixels(widthMm), pixels(heightMm));
}

std::vector<std::uint8_t> RenderPicture(const PaintPicture& paint, QSize size, PictureFormat format) {
  // A size outside 1 to 32767 pixels on either side yields empty bytes before any painting.
  if (size.width() < 1 || size.height() < 1 || size.width() > 32767 || size.height() > 32767) return {};
  switch (format) {
    case PictureFormat::Wmf:
    case PictureFormat::Emf: return RecordMetafile(paint, size, format);
    case PictureFormat::Bmp:
    case PictureFormat::Png: return RenderRaster(paint, size, format);
    case PictureFormat::Svg: return RenderSvg(paint, size);
    case PictureFormat::Pdf: return RenderPdf(paint, size);
  }
  // Reached only for a value outside the enumeration.
  return {};
}

std::vector<std::uint8_t> RenderPicture(Chart& chart, QSize size, PictureFormat format) {
  return RenderPicture([&chart](QPaintDevice& device, QSize at) { return chart.RenderTo(device, at); }, size, format);
}

std::optional<PictureFormat> PictureFormatOfName(const std::string& path) {
  for (PictureFormat format : {PictureFormat::Wmf, PictureFormat::Emf, PictureFormat::Bmp, PictureFormat::Png,
                               PictureFormat::Svg, PictureFormat::Pdf}) {
    const std::string extension = PictureExtension(format);
    // The extension must follow at least one character: "a.PNG" is Png, while a bare ".png"
    // matches nothing.
    if (path.size() > extension.size() &&
        platform::EqualsNoCase(std::string_view(path).substr(path.size() - extension.size()), extension)) {
      return format;
    }
  }
  return std::nullopt;
}

const char* PictureExtension(PictureFormat format) {
  switch (format) {
    case PictureFormat::Wmf: return ".wmf";
    case PictureFormat::Emf: return ".emf";
    case PictureFormat::Bmp: return ".bmp";
    case PictureFormat::Png: return ".png";
    case PictureFormat::Svg: return ".svg";
    case PictureFormat::Pdf: return ".pdf";
  }
  return "";
}

PictureTarget PictureTargetFor(std::string path, int filterIndex) {
  constexpr PictureFormat kByFilter[] = {PictureFormat::Wmf, PictureFormat::Emf, PictureFormat::Bmp,
                                         PictureFormat::Png, PictureFormat::Svg, PictureFormat::Pdf};
  // Indices outside 1 to 6 fall back to the WMF filter.
  const PictureFormat filter = filterIndex >= 1 && filterIndex <= 6 ? kByFilter[filterIndex - 1] : PictureFormat::Wmf;
  auto endsIn = [&path](PictureFormat f) {
    const std::string extension = PictureExtension(f);
    return path.size() >= extension.size() + 1 &&
           platform::EqualsNoCase(std::string_view(path).substr(path.size() - extension.size()), extension);
  };
  const bool known = endsIn(PictureFormat::Bmp) || endsIn(PictureFormat::Png) || endsIn(PictureFormat::Emf) ||
                     endsIn(PictureFormat::Wmf) || endsIn(filter);
  // For example, "plot" under filter 4 becomes "plot.png", while "plot.svg" under filter 1 becomes
  // "plot.svg.wmf", since .svg counts as known only under its own filter.
  if (!known) path += PictureExtension(filter);
  PictureTarget target{path, filter};
  // The filter picks metafile or raster, and the name picks within that pair. "plot.emf" saved
  // under the BMP filter keeps its name but is written as a bitmap. SVG and PDF keep the filter's
  // format.
  switch (filter) {
    case PictureFormat::Wmf:
    case PictureFormat::Emf: target.format = endsIn(PictureFormat::Emf) ? PictureFormat::Emf : PictureFormat::Wmf; break;
    case PictureFormat::Bmp:
    case PictureFormat::Png: target.format = endsIn(PictureFormat::Png) ? PictureFormat::Png : PictureFormat::Bmp; break;
    default: break;
  }
  return target;
}

output::IndexedImage ToIndexedImage(const QImage& image) {
  // Qt keeps the exact colours when there are at most 256 and otherwise maps to a fixed
  // colour cube; nearest colours without dithering keep text and thin lines clean.
  const QImage indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
  output::IndexedImage out;
  out.width = indexed.width();
  out.height = indexed.height();
  for (QRgb rgb : indexed.colorTable()) {
    out.palette.push_back({static_cast<std::uint8_t>(qRed(rgb)), static_cast<std::uint8_t>(qGreen(rgb)),
                           static_cast<std::uint8_t>(qBlue(rgb))});
  }
  out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  for (int y = 0; y < out.height; ++y) {
    const uchar* line = indexed.constScanLine(y);
    // Copied row by row because QImage pads each scan line to a multiple of four bytes, while
    // out.pixels is packed at exactly width bytes per row.
    std::copy(line, line + out.width, out.pixels.begin() + static_cast<std::ptrdiff_t>(y) * out.width);
  }
  return out;
}

}  // namespace kelvora::ui
