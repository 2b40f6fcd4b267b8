#pragma once
// A block of channel readouts for the measurement bars: per channel its number, its
// label, the latest value and the unit, laid out in columns. Channels the test does not
// use are greyed and show "--", so a reading is never taken for one that is not there.
#include <QWidget>
#include <cstdint>
#include <span>
#include <vector>

#include "chamber/ChamberProfile.h"

class QLabel;

namespace kelvora::ui {

class ChannelReadouts : public QWidget {
  Q_OBJECT

 public:
  // Channels firstChannel .. firstChannel + count - 1 (0-based), `columns` side by side,
  // values with `decimals` digits after the point.
  ChannelReadouts(int firstChannel, int count, int columns, int decimals, QWidget* parent = nullptr);

  // The document's labels, in-use flags and latest values of all channels of one kind
  // (indexed from channel 0), and the unit's name in Windows-1252 bytes.
  void Show(std::span<const chamber::Label> labels, std::span<const std::uint8_t> inUse,
            std::span<const float> values, const std::string& unit);
  // No test open: every channel "--" without a label.
  void ShowEmpty();

  // What the row of `channel` (0-based, as the document counts) shows.
  QString labelText(int channel) const;
  QString valueText(int channel) const;
  QString unitText(int channel) const;
  bool shownInUse(int channel) const;

 private:
  struct Row {
    QLabel* number;
    QLabel* label;
    QLabel* value;
    QLabel* unit;
    bool inUse = true;
  };
  const Row* RowOf(int channel) const;
  void ShowRow(Row& row, const QString& label, const QString& value, const QString& unit, bool inUse);

  int first_;
  int decimals_;
  std::vector<Row> rows_;
};

}  // namespace kelvora::ui
