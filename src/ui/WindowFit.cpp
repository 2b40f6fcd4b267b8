#include "ui/WindowFit.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

namespace kelvora::ui {
namespace {

// Room for the window manager's icon and buttons beside the title.
constexpr int kTitleBarButtons = 120;
// A share of the screen left around a window that was sized to fit it.
constexpr double kScreenShare = 0.92;

class PageScroller : public QScrollArea {
 public:
  explicit PageScroller(QWidget* page) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setWidget(page);
  }

  // The whole page where there is room; QScrollArea's own hint stops at a few hundred
  // pixels and would make scroll bars on any screen.
  QSize sizeHint() const override {
    const QSize page = widget() ? widget()->sizeHint().expandedTo(widget()->minimumSizeHint()) : QSize(0, 0);
    return page + QSize(2 * frameWidth(), 2 * frameWidth());
  }

  QSize minimumSizeHint() const override {
    // Enough for a few lines and the scroll bars.
    const int line = fontMetrics().height();
    return {12 * line, 6 * line};
  }
};

class ColumnScroller : public QScrollArea {
 public:
  explicit ColumnScroller(QWidget* body) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(body);
  }

  QSize sizeHint() const override { return WithBar(widget() ? widget()->sizeHint() : QSize(0, 0)); }

  QSize minimumSizeHint() const override {
    const QSize least = widget() ? widget()->minimumSizeHint() : QSize(0, 0);
    return {WithBar(least).width(), std::min(least.height(), 6 * fontMetrics().height())};
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const bool handled = QScrollArea::eventFilter(watched, event);
    // The body's rows changed (a longer unit, another text): so may the width it needs.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return handled;
  }

 private:
  QSize WithBar(QSize size) const {
    return size + QSize(verticalScrollBar()->sizeHint().width() + 2 * frameWidth(), 2 * frameWidth());
  }
};

}  // namespace

QScrollArea* ScrollablePage(QWidget* page) { return new PageScroller(page); }

QScrollArea* VerticallyScrollable(QWidget* body) { return new ColumnScroller(body); }

void ResizeWithinScreen(QWidget& window, QSize wanted, const QWidget* anchor) {
  const QScreen* screen = anchor ? anchor->screen() : window.screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) wanted = wanted.boundedTo(screen->availableGeometry().size() * kScreenShare);
  window.resize(wanted.expandedTo(window.minimumSize()));
}

void FitToScreen(QWidget& window, const QWidget* anchor) {
  ResizeWithinScreen(window, window.sizeHint().expandedTo(window.minimumSizeHint()), anchor);
}

void KeepTitleWhole(QWidget& window) {
  QFont font = QApplication::font();
  font.setBold(true);   // title bars mostly draw the title bold
  const int width = QFontMetrics(font).horizontalAdvance(window.windowTitle()) + kTitleBarButtons;
  if (window.minimumWidth() < width) window.setMinimumWidth(width);
}

}  // namespace kelvora::ui
