/*
 * Builds a boxed grid of gain and offset number fields, one row per channel, and moves values
 * between those fields and fixed 16-slot arrays. Show fills every field from the arrays. Read
 * checks each field against the ranges given at construction and writes the arrays channel by
 * channel as the checks pass. Because a later refusal leaves earlier channels already written,
 * ApplyGainsAndOffsets reads into a copy, writes that copy to the ini file, and only after both
 * succeed replaces the caller's calibration.
 */
#include "ui/config/GainOffsetGrid.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "ui/config/PageFields.h"

namespace kelvora::ui {

GainOffsetGrid::GainOffsetGrid(const QString& title, const QString& prefix, int channels, daq::Range gainRange,
                               daq::Range offsetRange, QWidget* parent)
    : QGroupBox(title, parent), grid_(new QGridLayout(this)), gainRange_(gainRange), offsetRange_(offsetRange) {
  grid_->setVerticalSpacing(2);
  // Row 0 holds the column titles, so channel ch (1-based) sits in row ch: its label in column 0,
  // gain in column 1, offset in column 2. AddToRow uses column 3.
  grid_->addWidget(new QLabel("Gain", this), 0, 1);
  grid_->addWidget(new QLabel("Offset", this), 0, 2);
  for (int ch = 1; ch <= channels; ++ch) {
    grid_->addWidget(new QLabel(QString("Ch %1").arg(ch), this), ch, 0);
    auto* gain = NumberField(QString("%1Gain%2").arg(prefix).arg(ch), this);
    auto* offset = NumberField(QString("%1Offset%2").arg(prefix).arg(ch), this);
    grid_->addWidget(gain, ch, 1);
    grid_->addWidget(offset, ch, 2);
    gains_.push_back(gain);
    offsets_.push_back(offset);
    // textEdited fires only when the user types, not on the setText calls in Show, so edited
    // reports operator changes alone.
    for (QLineEdit* edit : {gain, offset}) connect(edit, &QLineEdit::textEdited, this, &GainOffsetGrid::edited);
  }
  // Stretch on the row after the last channel keeps the rows packed at the top; with 8 channels
  // that is row 9.
  grid_->setRowStretch(channels + 1, 1);
}

void GainOffsetGrid::Show(const std::array<double, 16>& gains, const std::array<double, 16>& offsets) {
  // Loops over the fields, not the 16 slots, so a grid with fewer channels uses only the first
  // entries; the channel count must not exceed 16 for the arrays to cover every field.
  for (std::size_t i = 0; i < gains_.size(); ++i) {
    // trimmed() drops any padding the fixed-width calibration text carries before it is shown.
    gains_[i]->setText(QString::fromStdString(daq::CalibrationText(gains[i])).trimmed());
    offsets_[i]->setText(QString::fromStdString(daq::CalibrationText(offsets[i])).trimmed());
  }
}

bool GainOffsetGrid::Read(platform::Prompt& prompt, std::array<double, 16>& gains,
                          std::array<double, 16>& offsets) const {
  for (std::size_t i = 0; i < gains_.size(); ++i) {
    // Gain is checked before offset within each channel, so the first refused field in row order
    // gets the message and focus.
    const auto gain = ReadNumber(gains_[i], prompt, gainRange_);
    if (!gain) return false;
    const auto offset = ReadNumber(offsets_[i], prompt, offsetRange_);
    if (!offset) return false;
    // Slots are written only after both fields of the channel pass; channels before a refused one
    // stay written in the arrays.
    gains[i] = *gain;
    offsets[i] = *offset;
  }
  return true;
}

void GainOffsetGrid::AddToRow(int channel, QWidget* widget) { grid_->addWidget(widget, channel, 3); }

bool ApplyGainsAndOffsets(platform::Prompt& prompt, const std::string& iniPath, config::Calibration& calibration,
                          const std::function<bool(config::Calibration&)>& read,
                          bool (*write)(const platform::IniFile&, const config::Calibration&)) {
  // Work on a copy, so a refused entry or a failed write leaves the working calibration as it was.
  config::Calibration next = calibration;
  if (!read(next)) return false;
  // A temporary IniFile for iniPath is handed to write. The not-written message is shown here,
  // because a refusal from read has already shown its own message.
  if (!write(platform::IniFile(iniPath), next)) {
    ShowNotWritten(prompt);
    return false;
  }
  calibration = next;
  return true;
}

}  // namespace kelvora::ui
