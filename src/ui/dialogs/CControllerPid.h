#pragma once
// The controller's PID table: seven sets of proportional band, reset (integral) and rate
// (derivative), and the cascade limits when the controller has cascade control. Read
// asks the driver's worker to read the table and fills in once it is done, checked from
// a timer so the window never waits on the serial line; Write hands the fields to the
// driver's worker. The driver must outlive the window (the frame closes the window
// before it replaces the driver).
#include <QDialog>
#include <QTimer>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace kelvora::controllers { class CSerialController; }
namespace kelvora::platform { class Prompt; }

namespace kelvora::ui {

class CControllerPid : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kSets = 7;

  CControllerPid(controllers::CSerialController& driver, platform::Prompt& prompt, QWidget* parent = nullptr);

  void Read();
  // False, with a message naming the field, when a field is not a number.
  bool Write();

  QTableWidget* table() const { return table_; }
  QLineEdit* cascadeHigh() const { return cascadeHigh_; }
  QLineEdit* cascadeLow() const { return cascadeLow_; }
  QString statusText() const;

 signals:
  void readDone();

 protected:
  // A hidden window stops checking for a read.
  void hideEvent(QHideEvent* event) override;

 private:
  void CheckReadDone();
  void ShowTable();

  controllers::CSerialController& driver_;
  platform::Prompt& prompt_;
  QTableWidget* table_;
  QLineEdit* cascadeHigh_;
  QLineEdit* cascadeLow_;
  QLabel* status_;
  QTimer readTimer_;
};

}  // namespace kelvora::ui
