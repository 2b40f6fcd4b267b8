#pragma once
// The segment table page: the points of the profile as a spreadsheet (arrows, Enter,
// Tab, Insert and Delete for rows, Ctrl+V for rows copied from a spreadsheet), the
// total test time, and beside it the demand curve, redrawn after every edit. In the
// editions with the vibration-application link the table adds the vibration kinds and
// the vibration-test column.
#include "ui/define/DefinePage.h"

class QLabel;
class QTableView;

namespace kelvora::ui {

class DemandPreview;
class SegmentTableModel;

class CChamberDefineTable : public DefinePage {
  Q_OBJECT

 public:
  CChamberDefineTable(chamber::CChamberDoc& doc, platform::Prompt& prompt, bool vibrationTests,
                      QWidget* parent = nullptr);

  void Load() override;

  QTableView* view() const { return view_; }
  SegmentTableModel* model() const { return model_; }
  DemandPreview* preview() const { return preview_; }
  QString totalTimeText() const;

  // The row operations of the buttons and keys, on the selected row.
  void InsertRow();
  void DeleteRow();
  void PasteRows(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Edited();
  void ShowRefusal(const QString& message);
  int selectedRow() const;

  SegmentTableModel* model_;
  QTableView* view_;
  DemandPreview* preview_;
  QLabel* total_;
};

}  // namespace kelvora::ui
