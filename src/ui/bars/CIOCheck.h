#pragma once
// The I/O check window: the measurement device's status report (every task's counters,
// state, channel coupling and last error, the library's version and the devices
// present), refreshed once a second and on demand, and copyable as text.
#include <QDialog>
#include <QTimer>
#include <functional>
#include <string>

class QLabel;
class QPlainTextEdit;

namespace kelvora::ui {

class CIOCheck : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kRefreshMs = 1000;

  // `report` gives the report text; an empty function means there is no device.
  CIOCheck(std::function<std::string()> report, QWidget* parent = nullptr);

  // Reads the report again; a selection the operator is making is kept unless `force`.
  void Refresh(bool force = true);
  // Puts the whole report on the clipboard.
  void CopyReport();
  QString reportText() const;

 private:
  std::function<std::string()> report_;
  QPlainTextEdit* text_;
  QLabel* updated_;
  QTimer timer_;
};

}  // namespace kelvora::ui
