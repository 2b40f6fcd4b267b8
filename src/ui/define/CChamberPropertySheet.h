#pragma once
// "Chamber Define": the tabbed profile editor. It edits a working copy of the chamber
// document; Save As writes the profile file, and closing with changes asks whether to
// save them, keep them for this session or go back. Kept changes go to the live test
// through the `keep` hook, so the sheet never reaches into the running chamber.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTabWidget;

namespace kelvora::chamber { class CChamberDoc; }
namespace kelvora::platform { class MachineStore; class Prompt; }

namespace kelvora::ui {

class DefinePage;
class CChamberDefineTable;

struct ProfileEditorHooks {
  // The program-password check before saving or keeping changes; empty: allowed.
  std::function<bool()> mayProgram;
  // The edited profile is to replace the test's (a new test when `newTest`).
  std::function<void(const chamber::CChamberDoc& edited, bool newTest)> keep;
  // The vibration-test column's Edit button asks the vibration application to open a
  // test; empty: no link.
  std::function<void(const std::string& testFile)> editVibrationTest;
  // Where the last vibration test chosen is remembered; null: nowhere.
  const platform::MachineStore* machine = nullptr;
};

class CChamberPropertySheet : public QDialog {
  Q_OBJECT

 public:
  // `vendor` 3 or 4 shows the segment table with the vibration-test column.
  CChamberPropertySheet(std::unique_ptr<chamber::CChamberDoc> workingCopy, bool newTest, int vendor,
                        platform::Prompt& prompt, ProfileEditorHooks hooks, QWidget* parent = nullptr);
  ~CChamberPropertySheet() override;

  chamber::CChamberDoc& workingCopy() { return *doc_; }
  bool isNewTest() const { return newTest_; }
  QTabWidget* tabs() const { return tabs_; }
  CChamberDefineTable* tablePage() const { return table_; }
  DefinePage* page(int index) const;

  // "Save As...": the front page's entries first, then the name and the write.
  bool SaveAs();
  // Closing through the question; false when the sheet stays open.
  bool TryClose();

 public slots:
  void reject() override;

 private:
  void AddPage(DefinePage* page, const QString& title);
  void PageChanged(int index);

  std::unique_ptr<chamber::CChamberDoc> doc_;
  bool newTest_;
  platform::Prompt& prompt_;
  ProfileEditorHooks hooks_;
  QTabWidget* tabs_;
  CChamberDefineTable* table_ = nullptr;
  std::vector<DefinePage*> pages_;
  int shownPage_ = 0;
  bool turningBack_ = false;
  bool savedToFile_ = false;   // a Save As wrote the edited profile: the test takes it
};

}  // namespace kelvora::ui
