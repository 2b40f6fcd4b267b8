#pragma once
// The "System Calibration" page: gain and offset of the 16 vibration inputs (each with
// a button that calibrates it against a 1.000 V RMS source while a measurement device
// is present) and of the 2 analog outputs.
#include <functional>
#include <optional>
#include <string>

#include "config/Settings.h"
#include "ui/config/ConfigPage.h"

namespace kelvora::platform { class Prompt; }

namespace kelvora::ui {

class GainOffsetGrid;

struct InputCalibrationHooks {
  // The RMS reading of input `channel` (0-based); nullopt: no measurement device.
  std::function<std::optional<double>(int channel)> rms;
  std::function<bool(int channel)> enabled;
};

class CSystemCalibration : public ConfigPage {
  Q_OBJECT

 public:
  // `calibration` is the sheet's working copy; `applied` runs after a successful write.
  CSystemCalibration(std::string iniPath, platform::Prompt& prompt, config::Calibration& calibration,
                     InputCalibrationHooks hooks, std::function<void()> applied, QWidget* parent = nullptr);

  bool changed() const override { return changed_; }
  PageGuard guard() const override { return PageGuard::Calibrate; }
  bool Apply() override;

  GainOffsetGrid* inputs() const { return inputs_; }
  GainOffsetGrid* outputs() const { return outputs_; }
  // The button of input `channel` (1-based).
  void CalibrateInput(int channel);

 private:
  std::string iniPath_;
  platform::Prompt& prompt_;
  config::Calibration& calibration_;
  InputCalibrationHooks hooks_;
  std::function<void()> applied_;
  GainOffsetGrid* inputs_;
  GainOffsetGrid* outputs_;
  bool changed_ = false;
};

}  // namespace kelvora::ui
