/*
 * A configuration page that edits the per-channel accelerometer entries and the two analog output
 * scaling points. The constructor reads the sensor rows from the ini file and the output values
 * from the calibration. It fills one row of fields per calibrated input and one group of four
 * number fields, and marks the page changed on any user edit. Apply parses every field and hands
 * the entries and points to the daq functions on a copy of the calibration. Only when both were
 * written does it store that copy, clear the changed flag and call the applied callback.
 */
#include "ui/config/CAccelSensitivity.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "platform/Text.h"
#include "ui/config/PageFields.h"

namespace kelvora::ui {
namespace {

QString Number(double value) { return QString::fromStdString(platform::FormatC("%g", value)); }

}  // namespace

// The calibration is held by reference and replaced as a whole on a successful Apply.
CAccelSensitivity::CAccelSensitivity(std::string iniPath, platform::Prompt& prompt, config::Calibration& calibration,
                                     std::function<void(bool)> applied, QWidget* parent)
    : ConfigPage(parent), iniPath_(std::move(iniPath)), prompt_(prompt), calibration_(calibration),
      applied_(std::move(applied)) {
  setWindowTitle("Accelerometer Sensitivity");
  // The ini file is read once here, so the fields show the file's values as they were when the
  // page was built.
  const auto rows = daq::ReadSensors(platform::IniFile(iniPath_));
  auto* right = new QVBoxLayout;
  right->addWidget(BuildOutput());
  right->addStretch();
  auto* columns = new QHBoxLayout(this);
  columns->addWidget(BuildSensors(rows));
  columns->addLayout(right);
}

QWidget* CAccelSensitivity::BuildSensors(const std::array<daq::SensorEntry, daq::kCalibratedInputs>& entries) {
  auto* box = new QGroupBox("Accelerometers", this);
  auto* grid = new QGridLayout(box);
  grid->setVerticalSpacing(2);
  const char* headers[] = {"Sensitivity (mV)", "ICP", "Cal Date", "Serial Number"};
  for (int c = 0; c < 4; ++c) grid->addWidget(new QLabel(headers[c], box), 0, c + 1);
  // Channels are numbered from 1 for names and grid rows, and i indexes rows_ and entries. For
  // example, ch 1 uses rows_[0] on grid row 1 under the header row.
  for (int ch = 1; ch <= daq::kCalibratedInputs; ++ch) {
    const auto i = static_cast<std::size_t>(ch - 1);
    Row& row = rows_[i];
    row.sensitivity = NumberField(QString("sensitivity%1").arg(ch), box);
    row.icp = new QCheckBox(box);
    row.icp->setObjectName(QString("icp%1").arg(ch));
    row.calDate = new QLineEdit(box);
    row.calDate->setObjectName(QString("calDate%1").arg(ch));
    row.serialNumber = new QLineEdit(box);
    row.serialNumber->setObjectName(QString("serialNumber%1").arg(ch));
    for (QLineEdit* text : {row.calDate, row.serialNumber}) text->setMaxLength(64);

    row.sensitivity->setText(Number(entries[i].sensitivity));
    row.icp->setChecked(entries[i].icp != 0);
    row.calDate->setText(FromCp1252(entries[i].calDate));
    row.serialNumber->setText(FromCp1252(entries[i].serialNumber));

    grid->addWidget(new QLabel(QString("Ch %1").arg(ch), box), ch, 0);
    grid->addWidget(row.sensitivity, ch, 1);
    grid->addWidget(row.icp, ch, 2, Qt::AlignCenter);
    grid->addWidget(row.calDate, ch, 3);
    grid->addWidget(row.serialNumber, ch, 4);
    for (QLineEdit* edit : {row.sensitivity, row.calDate, row.serialNumber}) {
      // textEdited and clicked fire only on user action, not on setText or setChecked, so filling
      // the fields above does not mark the page changed.
      connect(edit, &QLineEdit::textEdited, this, [this] { changed_ = true; });
    }
    connect(row.icp, &QCheckBox::clicked, this, [this] { changed_ = true; });
  }
  // The stretch row after the last channel keeps the rows packed at the top.
  grid->setRowStretch(daq::kCalibratedInputs + 1, 1);
  return box;
}

QWidget* CAccelSensitivity::BuildOutput() {
  auto* box = new QGroupBox("Analog Output Scaling", this);
  auto* grid = new QGridLayout(box);
  grid->addWidget(new QLabel("G RMS", box), 0, 1);
  grid->addWidget(new QLabel("Volts", box), 0, 2);
  const char* names[] = {"outputGRms1", "outputV1", "outputGRms2", "outputV2"};
  const double values[] = {calibration_.outputGRms1, calibration_.outputV1, calibration_.outputGRms2,
                           calibration_.outputV2};
  for (int i = 0; i < 4; ++i) {
    output_[static_cast<std::size_t>(i)] = NumberField(names[i], box);
    output_[static_cast<std::size_t>(i)]->setText(Number(values[i]));
    // i / 2 picks the point row and i % 2 the column. For example, i = 1 ("outputV1") lands in row
    // 1 under "Volts" and i = 2 in row 2 under "G RMS".
    grid->addWidget(output_[static_cast<std::size_t>(i)], 1 + i / 2, 1 + i % 2);
    connect(output_[static_cast<std::size_t>(i)], &QLineEdit::textEdited, this, [this] { changed_ = true; });
  }
  grid->addWidget(new QLabel("Point 1", box), 1, 0);
  grid->addWidget(new QLabel("Point 2", box), 2, 0);
  return box;
}

// Every field is parsed before anything is written. The first unreadable one returns false with
// calibration_ and changed_ untouched.
bool CAccelSensitivity::Apply() {
  std::array<daq::SensorEntry, daq::kCalibratedInputs> entries;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const auto sensitivity = ReadNumber(rows_[i].sensitivity, prompt_);
    if (!sensitivity) return false;
    entries[i].sensitivity = *sensitivity;
    entries[i].icp = rows_[i].icp->isChecked() ? 1 : 0;
    entries[i].calDate = ToCp1252(rows_[i].calDate->text());
    entries[i].serialNumber = ToCp1252(rows_[i].serialNumber->text());
  }
  std::array<double, 4> points{};
  for (std::size_t i = 0; i < output_.size(); ++i) {
    const auto value = ReadNumber(output_[i], prompt_);
    if (!value) return false;
    points[i] = *value;
  }

  const platform::IniFile ini(iniPath_);
  // Both apply steps work on this copy, so calibration_ changes only once the writes have
  // succeeded.
  config::Calibration next = calibration_;
  const daq::SensorApplyResult sensors = daq::ApplySensors(ini, next, entries);
  const daq::OutputApplyResult output =
      daq::ApplyOutputScaling(ini, next, daq::OutputPoints{points[0], points[1], points[2], points[3]});
  if (!sensors.written || output == daq::OutputApplyResult::NotWritten) {
    ShowNotWritten(prompt_);
    return false;
  }
  // Invalid output still lets Apply succeed.
  if (output == daq::OutputApplyResult::Invalid) {
    // The sensors are taken; the output keeps its old scaling.
    prompt_.Show("Invalid Output settings.", "Error", platform::Buttons::Ok, platform::Icon::Error, true);
  }
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    rows_[i].sensitivity->setText(Number(next.mvSensitivity[i]));   // a refused value shows the one kept
  }
  calibration_ = next;
  changed_ = false;
  // The callback is told whether the IEPE setting changed.
  if (applied_) applied_(sensors.iepeChanged);
  return true;
}

}  // namespace kelvora::ui
