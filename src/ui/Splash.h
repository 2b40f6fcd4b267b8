#pragma once
// The start-up picture: "splashred.sys" from the program folder when it can be read
// and the screen has colours to show it, else a picture drawn here. It closes after
// 10 s, or at the first key or mouse button anywhere in the program.
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace kelvora::ui {

class CSplashWnd : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kShowMs = 10000;

  explicit CSplashWnd(const QPixmap& picture);
  ~CSplashWnd() override;

  // The picture file when readable (its format is taken from its content), else the
  // built-in one.
  static QPixmap LoadPicture(const QString& programFolder);
  static QPixmap BuiltInPicture();

  // Shows the splash centred on the screen; it deletes itself when it closes.
  static CSplashWnd* ShowSplash(const QString& programFolder);

 signals:
  void closed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPixmap picture_;
  QTimer timer_;
};

}  // namespace kelvora::ui
