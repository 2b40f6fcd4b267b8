// "New Test" and "Edit Test": the profile editor on a working copy, and the edited
// profile handed back to the test.
#include <QLabel>

#include "automation/OscivaneLink.h"
#include "chamber/ChamberDoc.h"
#include "chamber/ProfileEditing.h"
#include "security/Security.h"
#include "ui/MainFrame.h"
#include "ui/define/CChamberPropertySheet.h"

namespace kelvora::ui {

CChamberPropertySheet* CMainFrame::profileEditor() const { return profileEditor_.data(); }

// The station stops first; the windows then refresh so they show the stopped state.
void CMainFrame::StopForChangedParameters() {
  station_->StopForChangedParameters();
  RefreshWindows();
}

void CMainFrame::OnNewTest() {
  if (ctx_.security && !ctx_.security->CheckProgramPassword()) return;
  // An open editor asks about its changes first; Cancel there leaves everything as it
  // was, the running test included.
  if (!CloseProfileEditorAsking()) return;
  // The editor already agreed to close in TryClose, so it is now removed without asking again.
  CloseProfileEditor();
  StopForChangedParameters();
  OpenProfileEditor(true);
}

// Only one editor exists at a time. An open one is brought forward without a second password
// check.
void CMainFrame::OnEditTest() {
  if (profileEditor_) {
    profileEditor_->raise();
    profileEditor_->activateWindow();
    return;
  }
  if (ctx_.security && !ctx_.security->CheckProgramPassword()) return;
  OpenProfileEditor(false);
}

// The editor always works on a fresh document from the station, so the open test is untouched
// until the keep hook runs.
void CMainFrame::OpenProfileEditor(bool newTest) {
  if (!document() && !newTest) return;
  auto copy = station_->MakeDocument();
  if (!copy) return;
  copy->documentMode = 1;   // a profile being defined, never run
  if (newTest) {
    chamber::StartNewTestProfile(*copy);
  } else {
    // The demand curve is rebuilt from the copied profile, and the modified flag is cleared so the
    // editor starts out unchanged.
    copy->CopyProfileFrom(*document());
    copy->BuildDemandCurve();
    copy->SetModified(false);
  }
  ProfileEditorHooks hooks;
  if (ctx_.security) hooks.mayProgram = [security = ctx_.security] { return security->CheckProgramPassword(); };
  hooks.keep = [this](const chamber::CChamberDoc& edited, bool isNew) { KeepEditedProfile(edited, isNew); };
  hooks.machine = ctx_.machine;
  hooks.editVibrationTest = [this](const std::string& testFile) {
    if (oscivane_) oscivane_->EditTest(testFile);
  };
  profileEditor_ = new CChamberPropertySheet(std::move(copy), newTest, ctx_.settings.vendor, *ctx_.prompt,
                                             std::move(hooks), this);
  profileEditor_->setAttribute(Qt::WA_DeleteOnClose);
  profileEditor_->show();
}

void CMainFrame::CloseProfileEditor() {
  if (!profileEditor_) return;
  // The pointer is cleared first, so profileEditor() returns null at once, while the deletion
  // waits for the event loop.
  CChamberPropertySheet* editor = profileEditor_.data();
  profileEditor_.clear();
  editor->hide();
  editor->deleteLater();
}

bool CMainFrame::CloseProfileEditorAsking() { return !profileEditor_ || profileEditor_->TryClose(); }

void CMainFrame::KeepEditedProfile(const chamber::CChamberDoc& edited, bool newTest) {
  StopForChangedParameters();
  // A new test, or an edit with no test open, becomes a new document handed to the station.
  // Otherwise the profile is copied into the open test in place.
  if (newTest || !document()) {
    auto doc = station_->MakeDocument();
    if (!doc) return;
    doc->CopyProfileFrom(edited);
    doc->BuildDemandCurve();
    doc->SetModified(edited.IsModified());
    station_->OpenDocument(std::move(doc));   // the graph layout goes and comes with the test
  } else {
    document()->CopyProfileFrom(edited);
    document()->BuildDemandCurve();
    document()->SetModified(edited.IsModified());
    filePane_->setText(filePaneText());
    RefreshGraphs();
  }
  // A profile without a path is not added to the recent files.
  if (!document()->profilePath.empty()) AddRecentFile(document()->profilePath);
  RefreshWindows();
}

}  // namespace kelvora::ui
