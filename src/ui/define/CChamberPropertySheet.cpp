/*
 * This dialog is the tabbed profile editor over a working copy of the document that it owns; all
 * eight pages hold references to that copy. pages_ grows with the tabs, so a tab index is also a
 * page index. Leaving a tab first runs the page's Accept and turns back on refusal; the tab that
 * comes up then runs Load. Save As and closing also accept the front page first, and the closing
 * question decides whether the keep hook gets the copy.
 */
#include "ui/define/CChamberPropertySheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "chamber/ChamberDoc.h"
#include "chamber/ProfileEditing.h"
#include "ui/define/CChamberDefineTable.h"
#include "ui/define/DefinePages.h"
#include "ui/WindowFit.h"

namespace kelvora::ui {

CChamberPropertySheet::CChamberPropertySheet(std::unique_ptr<chamber::CChamberDoc> workingCopy, bool newTest,
                                             int vendor, platform::Prompt& prompt, ProfileEditorHooks hooks,
                                             QWidget* parent)
    : QDialog(parent), doc_(std::move(workingCopy)), newTest_(newTest), prompt_(prompt), hooks_(std::move(hooks)) {
  setWindowTitle("Chamber Define");
  setObjectName("ChamberDefine");
  tabs_ = new QTabWidget(this);
  chamber::CChamberDoc& doc = *doc_;
  VibrationTestColumn vibrationTests;
  vibrationTests.shown = vendor == 3 || vendor == 4;
  vibrationTests.machine = hooks_.machine;
  vibrationTests.editTest = hooks_.editVibrationTest;
  // table_ is kept for the initial focus and for tablePage.
  table_ = new CChamberDefineTable(doc, prompt, std::move(vibrationTests), this);
  AddPage(table_, "Segments");
  AddPage(new CChamberDefineChannels(doc, prompt, this), "Accels");
  AddPage(new CChamberDefineTempChannels(doc, prompt, this), "Temps");
  AddPage(new CChamberDefineData(doc, prompt, this), "Data Storage");
  AddPage(new CChamberDefineLimits(doc, prompt, this), "Limits");
  AddPage(new CChamberDefineOuts(doc, prompt, this), "Discrete Outputs");
  AddPage(new CChamberDefineParameters(doc, prompt, this), "Parameters");
  AddPage(new CChamberDefinePid(doc, prompt, this), "Vibration PID");
  // It is connected after the pages are added, so the currentChanged from the first addTab never
  // reaches PageChanged.
  connect(tabs_, &QTabWidget::currentChanged, this, &CChamberPropertySheet::PageChanged);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* saveAs = buttons->addButton("Save &As...", QDialogButtonBox::ActionRole);
  QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
  saveAs->setObjectName("saveAs");
  connect(saveAs, &QPushButton::clicked, this, &CChamberPropertySheet::SaveAs);
  connect(close, &QPushButton::clicked, this, &CChamberPropertySheet::TryClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addWidget(buttons);
  // Enter belongs to the table and the fields: no button of the sheet is pressed by it.
  for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(false);
  table_->view()->setFocus();
  ResizeWithinScreen(*this, QSize(1500, 640), parent);
}

CChamberPropertySheet::~CChamberPropertySheet() = default;

void CChamberPropertySheet::AddPage(DefinePage* page, const QString& title) {
  // Both lists are appended together, which keeps page(i) matching tab i.
  pages_.push_back(page);
  tabs_->addTab(page, title);
}

DefinePage* CChamberPropertySheet::page(int index) const {
  // An out-of-range index gives null, and every caller skips a null page.
  return index >= 0 && index < static_cast<int>(pages_.size()) ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

void CChamberPropertySheet::PageChanged(int index) {
  // setCurrentIndex below emits currentChanged again; this flag makes that call return at once.
  if (turningBack_) return;
  // The page left behind keeps the front until its entries are accepted.
  if (DefinePage* left = page(shownPage_); left && index != shownPage_ && !left->Accept()) {
    turningBack_ = true;
    tabs_->setCurrentIndex(shownPage_);
    turningBack_ = false;
    return;
  }
  shownPage_ = index;
  // The new page loads from the document, so it shows what the left page just accepted.
  if (DefinePage* shown = page(index)) shown->Load();
}

bool CChamberPropertySheet::SaveAs() {
  if (DefinePage* front = page(shownPage_); front && !front->Accept()) return false;
  if (!chamber::SaveProfileAs(*doc_, hooks_.mayProgram)) return false;
  savedToFile_ = true;
  // After the write the front page reloads from the document.
  if (DefinePage* front = page(shownPage_)) front->Load();
  return true;
}

bool CChamberPropertySheet::TryClose() {
  if (DefinePage* front = page(shownPage_); front && !front->Accept()) return false;
  const chamber::EditorClose decision = chamber::AskToCloseEditor(*doc_, hooks_.mayProgram);
  if (decision == chamber::EditorClose::Stay) return false;
  // After a Save As the edited profile is kept even when the answer would drop the changes.
  const bool keep = decision == chamber::EditorClose::KeepChanges || savedToFile_;
  if (keep && hooks_.keep) hooks_.keep(*doc_, newTest_);
  // done is called directly, because reject would call TryClose again.
  QDialog::done(keep ? QDialog::Accepted : QDialog::Rejected);
  return true;
}

// Escape and the title-bar close come here, and the sheet stays open when TryClose returns false.
void CChamberPropertySheet::reject() { TryClose(); }

}  // namespace kelvora::ui
