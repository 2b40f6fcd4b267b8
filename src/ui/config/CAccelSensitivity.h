#pragma once
// The "Accelerometer Sensitivity" page: per accelerometer its sensitivity, IEPE (ICP)
// excitation, calibration date and serial number, and the two points that scale the
// analog output.
#include <array>
#include <functional>
#include <string>

#include "config/Settings.h"
#include "daq/CalibrationPages.h"
#include "ui/config/ConfigPage.h"

class QCheckBox;
class QLineEdit;

namespace kelvora::platform { class Prompt; }

namespace kelvora::ui {

class CAccelSensitivity : public ConfigPage {
  Q_OBJECT

 public:
  // `applied(iepeChanged)` runs after a successful write.
  CAccelSensitivity(std::string iniPath, platform::Prompt& prompt, config::Calibration& calibration,
                    std::function<void(bool iepeChanged)> applied, QWidget* parent = nullptr);

  bool changed() const override { return changed_; }
  PageGuard guard() const override { return PageGuard::ShiftHead; }
  bool Apply() override;

 private:
  struct Row {
    QLineEdit* sensitivity;
    QCheckBox* icp;
    QLineEdit* calDate;
    QLineEdit* serialNumber;
  };
  QWidget* BuildSensors(const std::array<daq::SensorEntry, daq::kCalibratedInputs>& rows);
  QWidget* BuildOutput();

  std::string iniPath_;
  platform::Prompt& prompt_;
  config::Calibration& calibration_;
  std::function<void(bool)> applied_;
  std::array<Row, daq::kCalibratedInputs> rows_{};
  // G RMS 1, V 1, G RMS 2, V 2.
  std::array<QLineEdit*, 4> output_{};
  bool changed_ = false;
};

}  // namespace kelvora::ui
