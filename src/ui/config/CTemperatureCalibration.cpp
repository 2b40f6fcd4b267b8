/*
 * Shows the working calibration's temperature gains and offsets in one GainOffsetGrid, with a
 * two-point calculator beside it. Calculate parses the four point fields, passes them to
 * daq::TwoPointCalibration, and puts the formatted results into read-only fields. This code never
 * copies those results into the grid or into calibration_. Apply reads the grid through
 * ApplyGainsAndOffsets, writes with WriteTemperatureCalibration, and runs applied_ on success.
 */
#include "ui/config/CTemperatureCalibration.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "daq/CalibrationPages.h"
#include "platform/Prompt.h"
#include "platform/Text.h"
#include "ui/config/GainOffsetGrid.h"
#include "ui/config/PageFields.h"

namespace kelvora::ui {

CTemperatureCalibration::CTemperatureCalibration(std::string iniPath, platform::Prompt& prompt,
                                                 config::Calibration& calibration, std::function<void()> applied,
                                                 QWidget* parent)
    : ConfigPage(parent), iniPath_(std::move(iniPath)), prompt_(prompt), calibration_(calibration),
      applied_(std::move(applied)) {
  setWindowTitle("Temperature Calibration");
  channels_ = new GainOffsetGrid("Temperature Inputs", "temperature", daq::kCalibratedInputs, daq::kInputGainRange,
                                 daq::kInputOffsetRange, this);
  // Shown before the edited connection is made, so loading the stored values cannot mark the page
  // changed.
  channels_->Show(calibration_.temperatureGain, calibration_.temperatureOffset);
  connect(channels_, &GainOffsetGrid::edited, this, [this] { changed_ = true; });

  auto* calculator = new QGroupBox("Calibration Calculator", this);
  auto* grid = new QGridLayout(calculator);
  grid->addWidget(new QLabel("Actual", calculator), 0, 1);
  grid->addWidget(new QLabel("Reading", calculator), 0, 2);
  actual1_ = NumberField("actual1", calculator);
  reading1_ = NumberField("reading1", calculator);
  actual2_ = NumberField("actual2", calculator);
  reading2_ = NumberField("reading2", calculator);
  grid->addWidget(new QLabel("Point#1", calculator), 1, 0);
  grid->addWidget(actual1_, 1, 1);
  grid->addWidget(reading1_, 1, 2);
  grid->addWidget(new QLabel("Point#2", calculator), 2, 0);
  grid->addWidget(actual2_, 2, 1);
  grid->addWidget(reading2_, 2, 2);
  // The point fields start filled, so Calculate can run on the first press.
  actual1_->setText("0");
  reading1_->setText("0");
  actual2_->setText("100");
  reading2_->setText("100");
  calculate_ = new QPushButton("Calculate ->", calculator);
  calculate_->setObjectName("calculate");
  grid->addWidget(calculate_, 3, 0);
  gainResult_ = NumberField("gainMultiplier", calculator);
  offsetResult_ = NumberField("offsetResult", calculator);
  // The result fields can be read and copied but not typed over.
  for (QLineEdit* result : {gainResult_, offsetResult_}) result->setReadOnly(true);
  gainResult_->setText("1.0");
  offsetResult_->setText("0.0");
  grid->addWidget(new QLabel("Gain Multiplier", calculator), 4, 0);
  grid->addWidget(gainResult_, 4, 1);
  // The literal is split so that the hex escape ends at \xB0; written as one literal, "\xB0C"
  // would be read as the single escape \xB0C. The byte is CP1252 text, converted by FromCp1252.
  grid->addWidget(new QLabel(FromCp1252("Offset \xB0" "C"), calculator), 5, 0);
  grid->addWidget(offsetResult_, 5, 1);
  connect(calculate_, &QPushButton::clicked, this, &CTemperatureCalibration::Calculate);
  // New points make a new calculation possible.
  for (QLineEdit* input : {actual1_, reading1_, actual2_, reading2_}) {
    // calculate_ is the context object, so these connections are removed together with the button.
    connect(input, &QLineEdit::textEdited, calculate_, [this] { calculate_->setEnabled(true); });
  }

  auto* right = new QVBoxLayout;
  right->addWidget(calculator);
  right->addStretch();
  auto* columns = new QHBoxLayout(this);
  columns->addWidget(channels_);
  columns->addLayout(right);
}

void CTemperatureCalibration::Calculate() {
  auto number = [](QLineEdit* field) { return platform::ParseFiniteNumber(field->text().toStdString()); };
  const auto a1 = number(actual1_), r1 = number(reading1_), a2 = number(actual2_), r2 = number(reading2_);
  std::optional<daq::TwoPointResult> result;
  // If any field does not parse, result stays empty and CalculatorResultTexts receives nullopt;
  // the result fields still get its texts for that case.
  if (a1 && r1 && a2 && r2) result = daq::TwoPointCalibration(*a1, *r1, *a2, *r2);
  const daq::CalculatorTexts texts = daq::CalculatorResultTexts(result);
  gainResult_->setText(QString::fromStdString(texts.gain));
  offsetResult_->setText(QString::fromStdString(texts.offset));
  // The button stays disabled until one of the four point fields is edited again, so it cannot be
  // pressed twice on the same points.
  calculate_->setEnabled(false);
}

bool CTemperatureCalibration::Apply() {
  const auto read = [this](config::Calibration& c) {
    return channels_->Read(prompt_, c.temperatureGain, c.temperatureOffset);
  };
  // On a refused entry or a failed write, the page stays changed and applied_ does not run.
  if (!ApplyGainsAndOffsets(prompt_, iniPath_, calibration_, read, daq::WriteTemperatureCalibration)) return false;
  changed_ = false;
  if (applied_) applied_();
  return true;
}

}  // namespace kelvora::ui
