/*
 * Shows the working calibration's input and output gains and offsets in two GainOffsetGrid
 * widgets, with a Calibrate button added to each input row. A button asks hooks_.rms for the
 * channel's reading and lets daq::CalibrateInput derive a gain, which it puts into the field.
 * Nothing reaches calibration_ until Apply, which reads both grids through ApplyGainsAndOffsets,
 * writes with WriteSystemCalibration, and then runs applied_.
 */
#include "ui/config/CSystemCalibration.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "daq/CalibrationPages.h"
#include "platform/Prompt.h"
#include "platform/Text.h"
#include "ui/config/GainOffsetGrid.h"
#include "ui/config/PageFields.h"

namespace kelvora::ui {

CSystemCalibration::CSystemCalibration(std::string iniPath, platform::Prompt& prompt, config::Calibration& calibration,
                                       InputCalibrationHooks hooks, std::function<void()> applied, QWidget* parent)
    : ConfigPage(parent), iniPath_(std::move(iniPath)), prompt_(prompt), calibration_(calibration),
      hooks_(std::move(hooks)), applied_(std::move(applied)) {
  setWindowTitle("System Calibration");
  inputs_ = new GainOffsetGrid("Vibration Inputs", "input", daq::kCalibratedInputs, daq::kInputGainRange,
                               daq::kInputOffsetRange, this);
  outputs_ = new GainOffsetGrid("Analog Outputs", "output", daq::kCalibratedOutputs, daq::kOutputGainRange,
                                daq::kOutputOffsetRange, this);
  // The device is probed once, on input 0, when the page is built; the buttons keep that enabled
  // state afterwards.
  const bool device = hooks_.rms && hooks_.rms(0).has_value();
  for (int ch = 1; ch <= daq::kCalibratedInputs; ++ch) {
    auto* button = new QPushButton("Calibrate", inputs_);
    button->setObjectName(QString("calibrate%1").arg(ch));
    button->setEnabled(device);
    button->setToolTip(device ? "Connect a 1.000 V RMS source to this channel first"
                              : "Needs a measurement device");
    connect(button, &QPushButton::clicked, this, [this, ch] { CalibrateInput(ch); });
    inputs_->AddToRow(ch, button);
  }
  // The grids are filled before the edited connections are made, so loading the stored values does
  // not mark the page changed.
  inputs_->Show(calibration_.gain, calibration_.offset);
  outputs_->Show(calibration_.outputGain, calibration_.outputOffset);
  for (GainOffsetGrid* grid : {inputs_, outputs_}) {
    connect(grid, &GainOffsetGrid::edited, this, [this] { changed_ = true; });
  }
  auto* right = new QVBoxLayout;
  right->addWidget(outputs_);
  right->addStretch();
  auto* columns = new QHBoxLayout(this);
  columns->addWidget(inputs_);
  columns->addLayout(right);
}

void CSystemCalibration::CalibrateInput(int channel) {
  const int index = channel - 1;
  // With no hook or no device, the button does nothing.
  const std::optional<double> rms = hooks_.rms ? hooks_.rms(index) : std::nullopt;
  if (!rms) return;
  QLineEdit* gainField = inputs_->gain(channel);
  // The gain starts from the field's text when it parses as a finite number, and otherwise from
  // the working calibration's gain for that channel.
  const double gain = platform::ParseFiniteNumber(gainField->text().toStdString())
                          .value_or(calibration_.gain[static_cast<std::size_t>(index)]);
  // A missing enabled hook counts the channel as not enabled.
  const bool enabled = hooks_.enabled && hooks_.enabled(index);
  const daq::InputCalibration result = daq::CalibrateInput(
      calibration_.mvSensitivity[static_cast<std::size_t>(index)], *rms, gain, enabled);
  // Any other outcome shows its notice and leaves the field as it was.
  if (result.outcome != daq::InputCalibrationOutcome::Calibrated) {
    prompt_.Notice(daq::InputCalibrationNotice(channel, result.outcome));
    return;
  }
  // Applied with the page; a gain outside the page's range is refused there.
  gainField->setText(QString::fromStdString(daq::CalibrationText(result.gain)).trimmed());
  changed_ = true;
}

bool CSystemCalibration::Apply() {
  const auto read = [this](config::Calibration& c) {
    // The && stops at the first grid that refuses, so the outputs are not read when an input entry
    // fails.
    return inputs_->Read(prompt_, c.gain, c.offset) && outputs_->Read(prompt_, c.outputGain, c.outputOffset);
  };
  // On failure the page stays changed and applied_ does not run.
  if (!ApplyGainsAndOffsets(prompt_, iniPath_, calibration_, read, daq::WriteSystemCalibration)) return false;
  changed_ = false;
  if (applied_) applied_();
  return true;
}

}  // namespace kelvora::ui
