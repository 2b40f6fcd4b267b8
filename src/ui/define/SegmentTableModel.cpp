/*
 * Serves chamber::SegmentTable as a flat Qt table model: every read and write goes to table_,
 * which holds the data, so the model keeps only the column count taken at construction and the
 * place of the extra button column. Cell edits, row inserts, deletes and pastes pass through the
 * core first; a refusal text goes out through refused and nothing changes, while a change makes
 * views fetch the cells again and emits edited.
 */
#include "ui/define/SegmentTableModel.h"

#include "chamber/ChamberDoc.h"
#include "ui/define/DefinePage.h"

namespace kelvora::ui {

using chamber::SegmentColumn;

// tableColumns_ comes after table_ in member order, so the count is read from the built table; the
// button column, when there is one, is the section just past the table's columns.
SegmentTableModel::SegmentTableModel(chamber::CChamberDoc& doc, bool vibrationTests, QObject* parent)
    : QAbstractTableModel(parent),
      table_(doc, vibrationTests),
      tableColumns_(static_cast<int>(table_.columns().size())),
      testButtons_(vibrationTests ? tableColumns_ : -1) {}

int SegmentTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : table_.rowCount();
}

int SegmentTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : tableColumns_ + (testButtons_ >= 0 ? 1 : 0);
}

SegmentColumn SegmentTableModel::column(int section) const {
  // at() throws std::out_of_range for a section outside the table's columns, such as the button
  // column.
  return table_.columns().at(static_cast<std::size_t>(section));
}

int SegmentTableModel::sectionOf(SegmentColumn c) const {
  const auto& columns = table_.columns();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i] == c) return static_cast<int>(i);
  }
  return -1;
}

QVariant SegmentTableModel::data(const QModelIndex& index, int role) const {
  // The button column gives no data in any role.
  if (!index.isValid() || !IsTableSection(index.column())) return {};
  if (role == Qt::DisplayRole || role == Qt::EditRole) {
    return FromCoreText(table_.Text(index.row(), column(index.column())));
  }
  if (role == Qt::TextAlignmentRole) {
    const SegmentColumn c = column(index.column());
    const bool text = c == SegmentColumn::Kind || c == SegmentColumn::Events || c == SegmentColumn::VibTest;
    return QVariant::fromValue(Qt::AlignVCenter | (text ? Qt::AlignLeft : Qt::AlignRight));
  }
  return {};
}

QVariant SegmentTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Rows are numbered from 0 in the vertical header.
  if (orientation == Qt::Vertical) return section;
  return IsTableSection(section) ? FromCoreText(table_.Title(column(section))) : QVariant();
}

Qt::ItemFlags SegmentTableModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (index.isValid() && IsTableSection(index.column()) && table_.Editable(index.row(), column(index.column()))) {
    f |= Qt::ItemIsEditable;
  }
  return f;
}

bool SegmentTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole || !IsTableSection(index.column())) return false;
  // An empty string from Edit means the entry was taken; any other text is the refusal message.
  const std::string refusal = table_.Edit(index.row(), column(index.column()), ToCoreText(value.toString()));
  if (!refusal.empty()) {
    emit refused(FromCoreText(refusal));
    return false;
  }
  // Rates, end times and the loop columns of other cells follow the entry.
  emit dataChanged(this->index(0, 0), this->index(rowCount() - 1, columnCount() - 1));
  emit edited();
  return true;
}

bool SegmentTableModel::InsertRow(int after) {
  // The core may refuse with a message box: the model is reset only after a change.
  const bool done = table_.InsertRow(after);
  if (done) Changed();
  return done;
}

bool SegmentTableModel::DeleteRow(int row) {
  // The core may refuse with a message box: the model is reset only after a change.
  const bool done = table_.DeleteRow(row);
  if (done) Changed();
  return done;
}

bool SegmentTableModel::Paste(int firstRow, const QString& text) {
  const std::string refusal = table_.Paste(firstRow, ToCoreText(text));
  if (!refusal.empty()) {
    emit refused(FromCoreText(refusal));
    return false;
  }
  Changed();
  return true;
}

void SegmentTableModel::Changed() {
  Reload();
  emit edited();
}

void SegmentTableModel::Reload() {
  // Begin and end with nothing between: the data already lives in table_, so the reset only makes
  // views drop what they hold and ask again for rows, columns and cells.
  beginResetModel();
  endResetModel();
}

}  // namespace kelvora::ui
