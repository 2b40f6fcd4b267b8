#pragma once
// The segment table page: the points of the profile as a spreadsheet (arrows, Enter,
// Tab, Insert and Delete for rows, Ctrl+V for rows copied from a spreadsheet), the
// total test time, and beside it the demand curve, redrawn after every edit. In the
// editions with the vibration-application link the table adds the vibration kinds and
// the vibration-test column, whose rows of kind "START VIB" have a button to choose the
// test file and one to open it for editing in the vibration application.
#include <functional>
#include <string>

#include "ui/define/DefinePage.h"

class QLabel;
class QTableView;

namespace kelvora::platform { class MachineStore; }

namespace kelvora::ui {

class DemandPreview;
class SegmentTableModel;

struct VibrationTestColumn {
  bool shown = false;
  // Keeps the last test file chosen; null: nothing remembered.
  const platform::MachineStore* machine = nullptr;
  // Asks the vibration application to open a test file (Windows-1252) for editing;
  // empty: there is no link to ask.
  std::function<void(const std::string&)> editTest;
};

class CChamberDefineTable : public DefinePage {
  Q_OBJECT

 public:
  CChamberDefineTable(chamber::CChamberDoc& doc, platform::Prompt& prompt, VibrationTestColumn vibrationTests,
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
  // The vibration-test buttons of a row: the file dialog, and the application's editor.
  void ChooseVibrationTest(int row);
  void EditVibrationTest(int row);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Edited();
  void ShowRefusal(const QString& message);
  int selectedRow() const;
  void ShowTestButtons();
  QWidget* TestButtons(int row);

  SegmentTableModel* model_;
  QTableView* view_;
  DemandPreview* preview_;
  QLabel* total_;
  VibrationTestColumn vibrationTests_;
  std::string rememberedTest_;
};

}  // namespace kelvora::ui
