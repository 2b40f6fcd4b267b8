#pragma once
// The "Temperature Calibration" page: gain and offset of the 16 temperature inputs and
// the two-point "Calibration Calculator", whose results are only shown.
#include <functional>
#include <string>

#include "config/Settings.h"
#include "ui/config/ConfigPage.h"

class QLineEdit;
class QPushButton;

namespace kelvora::platform { class Prompt; }

namespace kelvora::ui {

class GainOffsetGrid;

class CTemperatureCalibration : public ConfigPage {
  Q_OBJECT

 public:
  CTemperatureCalibration(std::string iniPath, platform::Prompt& prompt, config::Calibration& calibration,
                          std::function<void()> applied, QWidget* parent = nullptr);

  bool changed() const override { return changed_; }
  PageGuard guard() const override { return PageGuard::Calibrate; }
  bool Apply() override;

  GainOffsetGrid* channels() const { return channels_; }
  // "Calculate ->".
  void Calculate();

 private:
  std::string iniPath_;
  platform::Prompt& prompt_;
  config::Calibration& calibration_;
  std::function<void()> applied_;
  GainOffsetGrid* channels_;
  QLineEdit* actual1_;
  QLineEdit* reading1_;
  QLineEdit* actual2_;
  QLineEdit* reading2_;
  QLineEdit* gainResult_;
  QLineEdit* offsetResult_;
  QPushButton* calculate_;
  bool changed_ = false;
};

}  // namespace kelvora::ui
