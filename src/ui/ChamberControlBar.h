#pragma once
// The chamber control bar: the buttons of the run (Run, Stop, Advance, Reset Data,
// Manual Edit), the stop text, elapsed and remaining time, set points and process
// values, and the dew-point indicator. It shows the run engine's state and forwards
// its buttons; the run itself is the engine's.
#include <QDockWidget>

class QLabel;
class QPushButton;

namespace kelvora::config { struct UnitFactors; }
namespace kelvora::chamber { class CChamberDoc; class RunEngine; }

namespace kelvora::ui {

class CChamberControlButtons : public QDockWidget {
  Q_OBJECT

 public:
  explicit CChamberControlButtons(QWidget* parent = nullptr);

  // Redraws what changed. `engine` may be null (no chamber test open).
  void Refresh(const chamber::CChamberDoc* doc, const chamber::RunEngine* engine,
               const config::UnitFactors& units, bool hasHumidity, bool hasVibration);

  QPushButton* runButton() const { return run_; }
  QPushButton* stopButton() const { return stop_; }
  QPushButton* advanceButton() const { return advance_; }
  QPushButton* resetDataButton() const { return resetData_; }
  QPushButton* manualEditButton() const { return manualEdit_; }
  QString stopText() const;
  QString elapsedText() const;

  void SetToolTipsEnabled(bool on);
  // The controller's communication state; `problem` shows it in alarm colours.
  void ShowCommunication(const QString& text, bool problem);
  QString communicationText() const;

  // "%H:%M:%S", with the days in front from one day on.
  static QString DurationText(double minutes);

 signals:
  void runClicked();
  void stopClicked();
  void advanceClicked();
  void resetDataClicked();
  void manualEditClicked();

 private:
  QPushButton* run_;
  QPushButton* stop_;
  QPushButton* advance_;
  QPushButton* resetData_;
  QPushButton* manualEdit_;
  QLabel* state_;
  QLabel* stopText_;
  QLabel* elapsed_;
  QLabel* remaining_;
  QLabel* tempSP_;
  QLabel* tempPV_;
  QLabel* humiditySP_;
  QLabel* humidityPV_;
  QLabel* vibrationSP_;
  QLabel* vibrationPV_;
  QLabel* tempUnit_;
  QLabel* humidityUnit_;
  QLabel* vibrationUnit_;
  QLabel* dew_;
  QLabel* comm_;
  QList<QWidget*> humidityRow_;
  QList<QWidget*> vibrationRow_;
  int shownRunning_ = -1;
};

}  // namespace kelvora::ui
