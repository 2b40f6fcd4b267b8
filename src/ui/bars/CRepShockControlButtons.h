#pragma once
// The measurement-device bar ("RepShock"): accelerometers 1 to 4 with their levels, the
// device's state and its block counters, and the way to the I/O check window. The I/O
// update itself runs in the core on every tick of the main cycle; this bar shows it.
#include "ui/bars/ChannelBar.h"
#include "ui/bars/MeasurementDeviceState.h"

class QLabel;
class QPushButton;

namespace kelvora::ui {

class CRepShockControlButtons : public ChannelBar {
  Q_OBJECT

 public:
  static constexpr int kChannels = 4;

  explicit CRepShockControlButtons(QWidget* parent = nullptr);

  void ShowDevice(const MeasurementDeviceState& state);

  QString statusText() const;
  // "received / missed" of the vibration and the temperature task.
  QString vibrationCountText() const;
  QString temperatureCountText() const;
  QPushButton* ioCheckButton() const { return ioCheck_; }

 signals:
  void ioCheckClicked();

 private:
  QLabel* status_;
  QLabel* vibrationCounts_;
  QLabel* temperatureCounts_;
  QPushButton* ioCheck_;
};

}  // namespace kelvora::ui
