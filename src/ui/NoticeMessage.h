#pragma once
// The notice window: a non-modal message with an OK button for errors that must not
// stop the cycle. Sized to its text: the widest line sets the width, a line wider than
// 500 pixels wraps at 500, and the height follows the number of lines.
#include <QDialog>
#include <QString>

class QFontMetrics;
class QLabel;

namespace kelvora::ui {

class CNoticeMessage : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kMaxLineWidth = 500;

  CNoticeMessage(const QString& text, const QString& caption, QWidget* parent = nullptr);

  // The width of the text area for `text`: its widest line, at most 500 pixels.
  static int TextWidth(const QFontMetrics& metrics, const QString& text);

  QString text() const;

 private:
  QLabel* label_;
};

}  // namespace kelvora::ui
