#pragma once
// One page of the configuration sheet: it knows whether the operator changed it, which
// check guards applying it, and how to write it.
#include <QWidget>

namespace kelvora::ui {

enum class PageGuard {
  ShiftHead,   // RequireShiftHead
  Calibrate,   // CheckCalibratePassword
};

class ConfigPage : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;

  virtual bool changed() const = 0;
  virtual PageGuard guard() const = 0;
  // Writes the page and publishes what it holds. False when an entry was refused (with
  // its message) or the settings could not be written: the sheet stays on the page.
  virtual bool Apply() = 0;
};

}  // namespace kelvora::ui
