/*
 * Paints the current security level as its name on a coloured pane of fixed width, and repaints
 * only when the level changes. FollowSecurityLevel installs the core's level listener, guarded by
 * a QPointer, and shows the present level at once.
 */
#include "ui/SecurityLevelPane.h"

#include <QPainter>
#include <QPointer>

#include "security/Security.h"

namespace kelvora::ui {

SecurityLevelPane::SecurityLevelPane(QWidget* parent) : QWidget(parent) {
  setObjectName("securityLevelPane");
  setFixedWidth(kWidth);
}

std::optional<LevelPaneColours> SecurityLevelPane::ColoursFor(int level) {
  switch (level) {
    case security::kLevelOperator: return LevelPaneColours{QColor(0, 255, 0), QColor(0, 0, 0)};
    case security::kLevelShiftHead: return LevelPaneColours{QColor(255, 255, 0), QColor(0, 0, 0)};
    case security::kLevelSectionHead: return LevelPaneColours{QColor(255, 0, 0), QColor(255, 255, 255)};
    // Any other value, including the initial -1, gives nullopt, so paintEvent draws nothing.
    default: return std::nullopt;
  }
}

void SecurityLevelPane::setLevel(int level) {
  if (level == level_) return;
  level_ = level;
  update();
}

QSize SecurityLevelPane::sizeHint() const {
  // The height is one text line plus four pixels.
  return {kWidth, fontMetrics().height() + 4};
}

void SecurityLevelPane::paintEvent(QPaintEvent*) {
  const std::optional<LevelPaneColours> colours = ColoursFor(level_);
  if (!colours) return;
  QPainter painter(this);
  painter.fillRect(rect(), colours->background);
  painter.setPen(colours->text);
  painter.drawText(rect(), Qt::AlignCenter, QString::fromLatin1(security::SecurityLevelName(level_)));
}

void FollowSecurityLevel(security::Security& security, SecurityLevelPane* pane) {
  QPointer<SecurityLevelPane> guarded(pane);
  // The QPointer lets the listener outlive the pane; once the pane is destroyed, the listener does
  // nothing.
  security.SetLevelListener([guarded](int level) {
    if (guarded) guarded->setLevel(level);
  });
  // Shows the present level without waiting for a change.
  pane->setLevel(security.Level());
}

}  // namespace kelvora::ui
