/*
 * Builds the channel-label page as four group boxes of numbered line edits, records each edit with
 * its group and 1-based channel in fields_, and fills the edits from the labels stored in the INI
 * file. Slot maps a field back to its string in a ChannelLabels, so loading and Apply use the same
 * mapping. Apply rebuilds the labels from the edits, writes them, and passes them to the applied
 * callback.
 */
#include "ui/config/CChannelLabels.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "chamber/ChamberConstants.h"
#include "ui/config/PageFields.h"

namespace kelvora::ui {
namespace {

using chamber::LabelGroup;

std::string& Slot(chamber::ChannelLabels& labels, LabelGroup group, int channel) {
  // Channels are 1-based. Channel 0 wraps to the largest size_t, and like any channel past an
  // array's end it makes at() throw std::out_of_range.
  const auto i = static_cast<std::size_t>(channel - 1);
  switch (group) {
    case LabelGroup::Temperature: return labels.temperature.at(i);
    case LabelGroup::Humidity: return labels.humidity.at(i);
    case LabelGroup::Vibration: return labels.vibration.at(i);
    case LabelGroup::Aux: return labels.aux.at(i);
  }
  // Reached only for a group value outside the four enumerators; it falls back to the aux array.
  return labels.aux.at(i);
}

}  // namespace

CChannelLabels::CChannelLabels(std::string iniPath, platform::Prompt& prompt,
                               std::function<void(const chamber::ChannelLabels&)> applied, QWidget* parent)
    : ConfigPage(parent), iniPath_(std::move(iniPath)), prompt_(prompt), applied_(std::move(applied)) {
  setWindowTitle("Channel Labels");
  auto* columns = new QHBoxLayout(this);
  columns->addWidget(Group("Temperature", LabelGroup::Temperature, chamber::kTempChannels, 1));
  auto* middle = new QVBoxLayout;
  middle->addWidget(Group("Humidity", LabelGroup::Humidity, chamber::kHumidityChannels, 1));
  middle->addStretch();
  columns->addLayout(middle);
  columns->addWidget(Group("Vibration", LabelGroup::Vibration, chamber::kVibChannels, 1));
  columns->addWidget(Group("Event Outputs (Aux)", LabelGroup::Aux, chamber::kAuxChannels, 2));

  chamber::ChannelLabels labels = chamber::LoadChannelLabels(platform::IniFile(iniPath_));
  for (const Field& f : fields_) {
    f.edit->setText(FromCp1252(Slot(labels, f.group, f.channel)));
    // setText does not emit textEdited, so only the user's typing marks the page changed.
    connect(f.edit, &QLineEdit::textEdited, this, [this] { changed_ = true; });
  }
}

QWidget* CChannelLabels::Group(const QString& title, LabelGroup group, int count, int columns) {
  auto* box = new QGroupBox(title, this);
  auto* grid = new QGridLayout(box);
  grid->setVerticalSpacing(2);
  // Channels fill each column from top to bottom. With 5 channels in 2 columns, rows is 3, and
  // channel 4 lands in row 0, with its number in grid column 2 and its edit in column 3.
  const int rows = (count + columns - 1) / columns;
  for (int channel = 1; channel <= count; ++channel) {
    const int row = (channel - 1) % rows;
    const int column = (channel - 1) / rows * 2;
    auto* edit = new QLineEdit(box);
    edit->setObjectName(QString("%1%2").arg(chamber::LabelKeyPrefix(group)).arg(channel));
    edit->setMaxLength(chamber::kLabelSize - 1);
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(12, QChar('M'))));
    grid->addWidget(new QLabel(QString::number(channel), box), row, column);
    grid->addWidget(edit, row, column + 1);
    fields_.push_back({group, channel, edit});
  }
  // The stretch row below the last channel keeps the fields packed at the top.
  grid->setRowStretch(rows, 1);
  return box;
}

QLineEdit* CChannelLabels::field(LabelGroup group, int channel) const {
  for (const Field& f : fields_) {
    if (f.group == group && f.channel == channel) return f.edit;
  }
  return nullptr;
}

bool CChannelLabels::Apply() {
  chamber::ChannelLabels labels;
  // Every label that has a field takes the edit's current text, converted to CP1252.
  for (const Field& f : fields_) Slot(labels, f.group, f.channel) = ToCp1252(f.edit->text());
  if (!chamber::WriteChannelLabels(platform::IniFile(iniPath_), labels)) {
    ShowNotWritten(prompt_);
    // The page stays changed and applied_ does not run.
    return false;
  }
  changed_ = false;
  if (applied_) applied_(labels);
  return true;
}

}  // namespace kelvora::ui
