/*
 * Builds a non-modal notice dialog that deletes itself when closed. The label's width is fixed
 * from the text's widest line, and the layout's fixed-size constraint then sets the height from
 * the wrapped lines.
 */
#include "ui/NoticeMessage.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvora::ui {

CNoticeMessage::CNoticeMessage(const QString& text, const QString& caption, QWidget* parent)
    : QDialog(parent) {
  // Nothing in this file deletes the dialog, so closing it is what frees it.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setWindowTitle(caption);
  label_ = new QLabel(text, this);
  label_->setTextFormat(Qt::PlainText);
  label_->setWordWrap(true);
  // With the width fixed, word wrap breaks only lines wider than the cap, and shorter lines stay
  // whole.
  label_->setFixedWidth(TextWidth(label_->fontMetrics(), text));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_);
  layout->addWidget(buttons, 0, Qt::AlignHCenter);
  // SetFixedSize sizes the dialog to the layout's hint, so the height follows the number of
  // wrapped label lines.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Measures each newline-separated line. For example, lines of 120 and 340 pixels give 342, a
// 600-pixel line gives 500, and empty text gives 2.
int CNoticeMessage::TextWidth(const QFontMetrics& metrics, const QString& text) {
  int widest = 0;
  for (const QString& line : text.split('\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
  // A little slack so a line of exactly the measured width does not wrap.
  return std::min(widest + 2, kMaxLineWidth);
}

QString CNoticeMessage::text() const { return label_->text(); }

}  // namespace kelvora::ui
