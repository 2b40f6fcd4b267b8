/*
 * A non-modal window that shows the report callback's text in a read-only, unwrapped, fixed-width
 * box. A timer calls Refresh(false) every kRefreshMs, which leaves the text alone while a
 * selection exists. The Refresh button and the constructor force a read. Copy puts the shown text
 * on the clipboard.
 */
#include "ui/bars/CIOCheck.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTime>
#include <QVBoxLayout>

namespace kelvora::ui {

CIOCheck::CIOCheck(std::function<std::string()> report, QWidget* parent)
    : QDialog(parent), report_(std::move(report)) {
  setWindowTitle("I/O Check");
  setModal(false);
  text_ = new QPlainTextEdit(this);
  text_->setObjectName("statusReport");
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  text_->setFont(fixed);
  // The report lines up its fields with tabs.
  text_->setTabStopDistance(QFontMetricsF(fixed).horizontalAdvance(QString(18, ' ')));
  updated_ = new QLabel(this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  QPushButton* refresh = buttons->addButton("&Refresh", QDialogButtonBox::ActionRole);
  refresh->setObjectName("refresh");
  QPushButton* copy = buttons->addButton("&Copy", QDialogButtonBox::ActionRole);
  copy->setObjectName("copy");
  connect(refresh, &QPushButton::clicked, this, [this] { Refresh(true); });
  connect(copy, &QPushButton::clicked, this, &CIOCheck::CopyReport);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_, 1);
  layout->addWidget(updated_);
  layout->addWidget(buttons);
  resize(780, 560);   // the channel lines of the report fit without scrolling sideways

  connect(&timer_, &QTimer::timeout, this, [this] { Refresh(false); });
  timer_.start(kRefreshMs);
  // Forced, so the window opens with the report in it.
  Refresh(true);
}

void CIOCheck::Refresh(bool force) {
  // A selection being made would vanish under a new text: the timer waits for it.
  if (!force && text_->textCursor().hasSelection()) return;
  // An empty function shows a fixed line instead of calling it.
  const QString text = report_ ? QString::fromStdString(report_()) : QString("No measurement device");
  // Replaces the text only when it changed, and puts back the scroll position, which setPlainText
  // would lose.
  if (text != text_->toPlainText()) {
    const int scroll = text_->verticalScrollBar()->value();
    text_->setPlainText(text);
    text_->verticalScrollBar()->setValue(scroll);
  }
  // The time moves on at each refresh, even when the text stayed the same.
  updated_->setText("Updated " + QTime::currentTime().toString("HH:mm:ss"));
}

void CIOCheck::CopyReport() { QApplication::clipboard()->setText(text_->toPlainText()); }

QString CIOCheck::reportText() const { return text_->toPlainText(); }

}  // namespace kelvora::ui
