#pragma once
// The segment table of the core as a Qt item model: every cell's text comes from
// chamber::SegmentTable and every typed entry goes back to it. A refused entry leaves
// the cell as it was and is reported through `refused`. The table with the
// vibration-test column ends in one more, empty column where the page puts each row's
// buttons for choosing and editing the test.
#include <QAbstractTableModel>

#include "chamber/SegmentTable.h"

namespace kelvora::ui {

class SegmentTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  SegmentTableModel(chamber::CChamberDoc& doc, bool vibrationTests, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  chamber::SegmentTable& table() { return table_; }
  chamber::SegmentColumn column(int section) const;
  int sectionOf(chamber::SegmentColumn column) const;
  // The buttons' column; -1 without the vibration-test column.
  int testButtonsSection() const { return testButtons_; }

  // Row operations and paste; the model is reset and `edited` emitted when they change
  // the profile. Paste reports a refusal through `refused`.
  bool InsertRow(int after);
  bool DeleteRow(int row);
  bool Paste(int firstRow, const QString& text);
  // The whole table again (after another page or a unit change touched the profile).
  void Reload();

 signals:
  void edited();
  void refused(const QString& message);

 private:
  void Changed();

  bool IsTableSection(int section) const { return section >= 0 && section < tableColumns_; }

  chamber::SegmentTable table_;
  int tableColumns_;
  int testButtons_;
};

}  // namespace kelvora::ui
