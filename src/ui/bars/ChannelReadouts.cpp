/*
 * Builds a grid of per-channel readouts and keeps it in step with the document's data. The
 * constructor creates four labels per channel and fills the columns top to bottom. It ends with
 * ShowEmpty, so every row starts greyed and shows "--". Show and ShowEmpty both go through
 * ShowRow, which changes a label only when its text or the row's in-use state differs. The getters
 * read back what a row currently shows; RowOf finds the row from a 0-based document channel.
 */
#include "ui/bars/ChannelReadouts.h"

#include <QGridLayout>
#include <QLabel>
#include <cmath>

#include "chamber/ChamberConstants.h"
#include "platform/Text.h"

namespace kelvora::ui {
namespace {

constexpr int kFieldsPerRow = 4;   // number, label, value, unit

// Skips setText when the text is unchanged, so repeated updates with the same readings leave the
// labels alone.
void SetIfChanged(QLabel* label, const QString& text) {
  if (label->text() != text) label->setText(text);
}

QString FromCp1252(const std::string& text) { return QString::fromStdString(platform::Cp1252ToUtf8(text)); }

}  // namespace

ChannelReadouts::ChannelReadouts(int firstChannel, int count, int columns, int decimals, QWidget* parent)
    : QWidget(parent), first_(firstChannel), decimals_(decimals) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(2);
  // Rows per block, rounded up: 10 channels in 3 columns give 4 rows, so the blocks hold 4, 4 and
  // 2 channels.
  const int perColumn = (count + columns - 1) / columns;
  QFont valueFont = font();
  valueFont.setPointSize(valueFont.pointSize() + 2);
  valueFont.setBold(true);
  for (int i = 0; i < count; ++i) {
    Row row;
    row.number = new QLabel(QString("%1:").arg(firstChannel + i + 1), this);
    row.number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row.label = new QLabel(this);
    row.label->setMinimumWidth(fontMetrics().horizontalAdvance(QString(10, 'M')));
    row.value = new QLabel("--", this);
    row.value->setFont(valueFont);
    row.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row.value->setMinimumWidth(QFontMetrics(valueFont).horizontalAdvance("-0000.00"));
    row.value->setFrameShape(QFrame::StyledPanel);
    row.value->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row.unit = new QLabel(this);
    row.unit->setMinimumWidth(fontMetrics().horizontalAdvance("cm/s\u00B2"));
    // Each block takes kFieldsPerRow grid columns plus one gap column. With 4 rows, channel index
    // 5 lands in row 1, grid column 5, after block 0's columns 0 to 3 and the gap at column 4.
    const int r = i % perColumn, c = (i / perColumn) * (kFieldsPerRow + 1);
    grid->addWidget(row.number, r, c);
    grid->addWidget(row.label, r, c + 1);
    grid->addWidget(row.value, r, c + 2);
    grid->addWidget(row.unit, r, c + 3);
    if (c > 0) grid->setColumnMinimumWidth(c - 1, 12);   // a gap between the columns
    rows_.push_back(row);
  }
  // Docked along a long side, the bar keeps its readouts together at the top left.
  grid->setColumnStretch(columns * (kFieldsPerRow + 1), 1);
  grid->setRowStretch(perColumn, 1);
  // Row.inUse starts true, so this first ShowEmpty always takes the greying branch in ShowRow.
  ShowEmpty();
}

void ChannelReadouts::ShowRow(Row& row, const QString& label, const QString& value, const QString& unit, bool inUse) {
  SetIfChanged(row.label, label);
  SetIfChanged(row.value, value);
  SetIfChanged(row.unit, unit);
  // Enabled state and tool tips are touched only when the in-use flag flips.
  if (row.inUse != inUse) {
    row.inUse = inUse;
    // Greyed, and said in words for the tool tip: a channel off is not a reading of 0.
    for (QLabel* l : {row.number, row.label, row.value, row.unit}) {
      l->setEnabled(inUse);
      l->setToolTip(inUse ? QString() : "Not in use in this test");
    }
  }
}

void ChannelReadouts::Show(std::span<const chamber::Label> labels, std::span<const std::uint8_t> inUse,
                           std::span<const float> values, const std::string& unit) {
  const QString unitText = FromCp1252(unit);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    // Rows map to document channels offset by first_, while the spans are indexed from channel 0.
    const std::size_t ch = static_cast<std::size_t>(first_) + i;
    // A channel beyond any one of the three spans shows as an empty, unused row instead of being
    // read.
    if (ch >= labels.size() || ch >= inUse.size() || ch >= values.size()) {
      ShowRow(rows_[i], QString(), "--", QString(), false);
      continue;
    }
    const bool used = inUse[ch] != 0;
    const float v = values[ch];
    // No reading yet (the off marker) or a broken one shows as a gap, not as a number.
    const bool reading = used && std::isfinite(v) && !chamber::IsOff(v);
    ShowRow(rows_[i], FromCp1252(chamber::FixedText(labels[ch])),
            reading ? QString::number(v, 'f', decimals_) : QString("--"), unitText, used);
  }
}

void ChannelReadouts::ShowEmpty() {
  for (Row& row : rows_) ShowRow(row, QString(), "--", QString(), false);
}

const ChannelReadouts::Row* ChannelReadouts::RowOf(int channel) const {
  const int i = channel - first_;
  // Channels outside first_ to first_ + count - 1 have no row, so the getters return empty text or
  // false for them.
  return i >= 0 && i < static_cast<int>(rows_.size()) ? &rows_[static_cast<std::size_t>(i)] : nullptr;
}

QString ChannelReadouts::labelText(int channel) const {
  const Row* row = RowOf(channel);
  return row ? row->label->text() : QString();
}
QString ChannelReadouts::valueText(int channel) const {
  const Row* row = RowOf(channel);
  return row ? row->value->text() : QString();
}
QString ChannelReadouts::unitText(int channel) const {
  const Row* row = RowOf(channel);
  return row ? row->unit->text() : QString();
}
bool ChannelReadouts::shownInUse(int channel) const {
  const Row* row = RowOf(channel);
  return row && row->inUse;
}

}  // namespace kelvora::ui
