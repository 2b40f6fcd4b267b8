/*
 * Shows a frameless start-up picture that stays on top and deletes itself when it closes. A
 * single-shot timer closes it after kShowMs. An event filter on the whole application closes it at
 * any key or mouse press. The filter is installed in the constructor and removed in the
 * destructor, which also emits closed. ShowSplash loads the file or the drawn picture and centres
 * the window on the primary screen.
 */
#include "ui/Splash.h"

#include <QApplication>
#include <QEvent>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace kelvora::ui {

CSplashWnd::CSplashWnd(const QPixmap& picture)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      picture_(picture) {
  setAttribute(Qt::WA_DeleteOnClose);
  setCursor(Qt::ArrowCursor);
  // Takes the device-independent size, so a high-DPI picture is not shown at twice its size.
  setFixedSize(picture_.deviceIndependentSize().toSize());
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &QWidget::close);
  timer_.start(kShowMs);
  // Set on the whole application, so a press in any window closes the splash.
  qApp->installEventFilter(this);
}

CSplashWnd::~CSplashWnd() {
  qApp->removeEventFilter(this);
  // The destructor runs after any close, because WA_DeleteOnClose is set, so closed comes however
  // the splash ended.
  emit closed();
}

QPixmap CSplashWnd::LoadPicture(const QString& programFolder) {
  // The file is read only at colour depths above 4 bits; otherwise the drawn picture is used.
  if (QPixmap::defaultDepth() > 4) {
    QImageReader reader(programFolder + "splashred.sys");
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (!image.isNull()) return QPixmap::fromImage(image);
  }
  return BuiltInPicture();
}

QPixmap CSplashWnd::BuiltInPicture() {
  QPixmap pixmap(480, 260);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, pixmap.height());
  sky.setColorAt(0.0, QColor(120, 10, 20));
  sky.setColorAt(1.0, QColor(30, 30, 60));
  p.fillRect(pixmap.rect(), sky);
  // A stylised temperature profile: ramp, soak, ramp down.
  QPen line(QColor(255, 210, 120), 4);
  p.setPen(line);
  const QPointF profile[] = {{40, 200}, {150, 80}, {300, 80}, {440, 200}};
  p.drawPolyline(profile, 4);
  p.setPen(Qt::white);
  QFont title("Sans", 40, QFont::Bold);
  p.setFont(title);
  p.drawText(QRect(0, 20, pixmap.width(), 70), Qt::AlignCenter, "Kelvora");
  QFont sub("Sans", 12);
  p.setFont(sub);
  p.drawText(QRect(0, 210, pixmap.width(), 30), Qt::AlignCenter, "Environmental test chamber control");
  return pixmap;
}

CSplashWnd* CSplashWnd::ShowSplash(const QString& programFolder) {
  const QPixmap picture = LoadPicture(programFolder);
  // A null picture shows nothing, and the caller gets nullptr.
  if (picture.isNull()) return nullptr;
  auto* splash = new CSplashWnd(picture);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // Centred on the whole screen geometry, not on the available area.
    splash->move(screen->geometry().center() - splash->rect().center());
  }
  splash->show();
  return splash;
}

void CSplashWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawPixmap(0, 0, picture_);
}

bool CSplashWnd::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
      close();
      break;
    default:
      break;
  }
  // The press is still passed on, so the key or click that closes the splash also reaches its
  // target.
  return QWidget::eventFilter(watched, event);
}

}  // namespace kelvora::ui
