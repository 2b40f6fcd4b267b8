/*
 * Draws the program icon in code: a rounded red square with a white polyline, placed by fractions
 * of the side. It packs 16, 32 and 64 pixel renders into one icon.
 */
#include "ui/AppIcon.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>

namespace kelvora::ui {

QImage ApplicationIconImage(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(150, 20, 30));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
  // The pen never gets thinner than 1.5 pixels, which is the width the 16-pixel render gets (16 /
  // 12 is only 1.33).
  p.setPen(QPen(Qt::white, std::max(1.5, size / 12.0)));
  const double s = size;
  const QPointF profile[] = {{0.12 * s, 0.78 * s}, {0.38 * s, 0.28 * s}, {0.62 * s, 0.28 * s}, {0.88 * s, 0.78 * s}};
  p.drawPolyline(profile, 4);
  p.end();
  return image;
}

QIcon ApplicationIcon() {
  QIcon icon;
  for (int size : {16, 32, 64}) icon.addPixmap(QPixmap::fromImage(ApplicationIconImage(size)));
  return icon;
}

}  // namespace kelvora::ui
