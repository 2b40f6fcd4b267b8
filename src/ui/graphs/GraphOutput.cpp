#include "ui/graphs/GraphOutput.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMimeData>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QSvgGenerator>
#include <QWidget>

#include "platform/MachineStore.h"
#include "ui/graphs/ChamberGraph.h"

namespace kelvora::ui {
namespace {

constexpr const char* kPrinterKey = "Printer";
constexpr const char* kOrientation = "Orientation";

// Scales `picture` (drawn at `size`) to fit `target` (in the device's pixels), keeping
// its proportions, centred across.
void DrawFitted(QPainter& painter, const QPicture& picture, QSize size, const QRectF& target) {
  const double scale = std::min(target.width() / size.width(), target.height() / size.height());
  // A picture plays itself back enlarged from its own resolution to the device's: that
  // much less scaling here, or a printer at 1200 dpi shows a corner of the graph.
  const double playback = static_cast<double>(painter.device()->logicalDpiX()) / picture.logicalDpiX();
  painter.save();
  painter.translate(target.left() + (target.width() - size.width() * scale) / 2.0, target.top());
  painter.scale(scale / playback, scale / playback);
  painter.drawPicture(0, 0, picture);
  painter.restore();
}

}  // namespace

bool PrintGraph(CChamberGraph& graph, QPrinter& printer) {
  // Drawn once at a screen-like size and scaled onto the page, so fonts and lines keep
  // their proportions at any printer resolution.
  QPicture picture;
  if (!graph.RenderTo(picture, kGraphPictureSize)) return false;
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  // The painter's origin is the corner of the printable area.
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  DrawFitted(painter, picture, kGraphPictureSize, QRectF(0, 0, page.width(), page.height()));
  return painter.end();
}

bool PrintWidget(QWidget& widget, const QString& title, QPrinter& printer) {
  const QPixmap shot = widget.grab();
  if (shot.isNull()) return false;
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  QFont font("Arial", 14, QFont::Bold);
  painter.setFont(font);
  const int titleHeight = painter.fontMetrics().height() * 2;
  painter.drawText(QRect(0, 0, page.width(), titleHeight), Qt::AlignHCenter | Qt::AlignTop, title);
  const QSize fitted = shot.size().scaled(page.width(), page.height() - titleHeight, Qt::KeepAspectRatio);
  painter.drawPixmap(QRect(QPoint((page.width() - fitted.width()) / 2, titleHeight), fitted), shot);
  return painter.end();
}

QMimeData* GraphMimeData(CChamberGraph& graph, QSize size) {
  const QImage image = graph.RenderImage(size);
  if (image.isNull()) return nullptr;
  auto* data = new QMimeData;
  data->setImageData(image);
  QByteArray png;
  QBuffer pngBuffer(&png);
  pngBuffer.open(QIODevice::WriteOnly);
  image.save(&pngBuffer, "PNG");
  data->setData("image/png", png);
  QByteArray svg;
  QBuffer svgBuffer(&svg);
  QSvgGenerator generator;
  generator.setOutputDevice(&svgBuffer);
  generator.setSize(size);
  generator.setViewBox(QRect(QPoint(0, 0), size));
  generator.setTitle(graph.chart().Title());
  if (graph.RenderTo(generator, size)) data->setData("image/svg+xml", svg);
  const QString readout = graph.ReadoutText();
  if (!readout.isEmpty()) data->setText(readout);
  return data;
}

std::optional<QPageLayout::Orientation> LoadPrintOrientation(const platform::MachineStore& store) {
  const auto value = store.GetNumber(kPrinterKey, kOrientation);
  if (!value) return std::nullopt;
  if (*value == 1) return QPageLayout::Portrait;
  if (*value == 2) return QPageLayout::Landscape;
  return std::nullopt;
}

bool SavePrintOrientation(const platform::MachineStore& store, QPageLayout::Orientation orientation) {
  return store.SetNumber(kPrinterKey, kOrientation, orientation == QPageLayout::Landscape ? 2u : 1u);
}

}  // namespace kelvora::ui
