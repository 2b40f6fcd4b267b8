// Opening and closing the chamber test: SelectTest, OpenTestFile, the command line's
// files, hand-over and dropped files, and the recent-file list.
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QUrl>
#include <cstdio>
#include <filesystem>

#include "automation/TestSchedule.h"
#include "chamber/ChamberDoc.h"
#include "chamber/LiveTest.h"
#include "chamber/RunEngine.h"
#include "controllers/SerialController.h"
#include "platform/Log.h"
#include "platform/MachineStore.h"
#include "platform/Prompt.h"
#include "platform/Text.h"
#include "station/CommandLine.h"
#include "ui/BigDisplay.h"
#include "ui/ChamberControlBar.h"
#include "ui/MainFrame.h"

namespace kelvora::ui {
namespace {

// Paths are kept as std::string everywhere outside Qt, and they cross into QString through Qt's
// file-name encoding in both directions. The same name therefore comes back unchanged after
// passing through QFileInfo, the recent-file menu or QSettings.
QString FromPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string ToPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Returns the lower-cased text after the last dot, or an empty string when there is no dot. For
// example, "Run7.QCD" gives "qcd", so the comparisons below accept either case.
std::string Extension(const std::string& path) {
  const auto dot = path.rfind('.');
  return dot == std::string::npos ? std::string() : platform::ToLowerAscii(path.substr(dot + 1));
}

}  // namespace

std::string CMainFrame::LastChamberTest() const { return station_->LastChamberTest(); }

// Only windows that do not carry the kImportedData property are closed, so imported data windows
// stay open across a change of test.
void CMainFrame::CloseTestGraphWindows() {
  for (QMdiSubWindow* w : mdi_->subWindowList()) {
    if (!w->property(kImportedData).toBool()) w->close();
  }
}

void CMainFrame::TestClosing() {
  // Another test: stepping through data files starts afresh from it.
  dataFilePath_.clear();
  // StepDataFile raises steppingData_ around its own open, so the step position is kept while it
  // opens the next file; any other new test starts the stepping afresh.
  if (!steppingData_) dataSteps_.Reset();
  // The layout is saved first, while the test's graph windows are still open to be described.
  SaveGraphLayout();
  CloseTestGraphWindows();
  filePane_->clear();
}

void CMainFrame::TestOpened() {
  graphMs_ = 0;
  filePane_->setText(filePaneText());
  // While SelectTest is opening, selectingTest_ is set, and SelectTest restores the layout itself
  // after it has shown the bars.
  if (!selectingTest_) RestoreGraphLayout();
}

// Closes the open test and its satellite windows and hides the bars before opening. On failure it
// returns false with the bars still hidden and nothing recorded. On success it shows the bars,
// restores the layout, records the test kind as the last test and adds the profile to the recent
// list.
bool CMainFrame::SelectTest(int testKind, std::string path) {
  station_->CloseTest();
  CloseBigDisplay();
  ClosePidWindow();
  // Bar visibility is remembered only after ShowBarsByFlags has run once, so the hidden state at
  // start-up is never taken for the user's choice.
  if (barsShownOnce_) controlButtonsFlag_ = chamberBar_->isVisible();
  HideControlBars();
  if (isMinimized()) showNormal();
  testKind_ = kTestKindChamber;
  (void)testKind;   // only the chamber test exists
  selectingTest_ = true;
  const bool opened = station_->OpenChamberTest(path);
  selectingTest_ = false;
  if (!opened) return false;
  ShowBarsByFlags();
  RestoreGraphLayout();
  config::ChamberIni(ctx_.folders).WriteString("System Startup", "Last Test", std::to_string(testKind_));
  if (!document()->profilePath.empty()) AddRecentFile(document()->profilePath);
  return true;
}

bool CMainFrame::OpenTestFile(std::string path, bool quiet) {
  // With no chamber test open, only .qcp and .qcd files start one through SelectTest. With a test
  // open, the station opens the file into it. A .qcd file is then remembered for stepping and kept
  // off the recent list, while any other file goes on the list.
  if (testKind_ != kTestKindChamber || !document()) {
    const std::string ext = Extension(path);
    if (ext != "qcp" && ext != "qcd") return station_->OpenTestFile(path, quiet);   // tells why
    return SelectTest(kTestKindChamber, path);
  }
  if (!station_->OpenTestFile(path, quiet)) return false;
  if (Extension(path) != "qcd") AddRecentFile(path);
  if (Extension(path) == "qcd") dataFilePath_ = path;
  return true;
}

void CMainFrame::OpenDocumentFile(const std::string& path) {
  // Whichever way a name arrives (command line, hand-over, dropped), its kind decides.
  switch (station::RouteCommandLineFile(path)) {
    // Schedule and old-data routes never touch the open test; a schedule that cannot be read is
    // only logged, with no prompt.
    case station::FileRoute::Document:
      // A data file is a document of its own: looking at it never stops or replaces
      // the test that is open (and may be running).
      if (Extension(path) == "qcd") {
        OpenDataDocument(path);
      } else {
        OpenTestFile(path, false);
      }
      break;
    case station::FileRoute::Schedule:
      if (!station_->testSchedule().LoadScheduleFile(path)) {
        platform::LogWarning("the test schedule " + path + " could not be read");
      }
      break;
    case station::FileRoute::OldChamberData:
      ImportOldChamberData(path);
      break;
  }
}

void CMainFrame::OpenCommandLineFiles(const std::string& commandLine) {
  // Names are opened one after another in command-line order, each through the same routing as a
  // single file.
  for (const std::string& name : station::SplitCommandLine(commandLine)) OpenDocumentFile(name);
}

void CMainFrame::HandOverReceived(const QString& text) {
  // Each name of the handed-over command line is treated as the running instance
  // treats a handed-over text, so a quoted path or several files open as well.
  for (const std::string& name : station::SplitCommandLine(ToPath(text))) {
    switch (station::RouteHandOverText(name)) {
      case station::HandOverRoute::OpenTestFile: OpenTestFile(name, false); break;
      case station::HandOverRoute::OpenDocument: OpenDocumentFile(name); break;
      case station::HandOverRoute::Ignore: break;
    }
  }
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  // Any drag that carries URLs is accepted here; which of them are opened is decided per file on
  // the drop.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// The frame is activated so the user sees what opens. URLs that are not local files are skipped,
// and the drop is accepted even when every file is ignored.
void CMainFrame::dropEvent(QDropEvent* event) {
  activateWindow();
  for (const QUrl& url : event->mimeData()->urls()) {
    if (!url.isLocalFile()) continue;
    const std::string name = ToPath(url.toLocalFile());
    switch (station::RouteDroppedFile(name)) {
      case station::HandOverRoute::OpenTestFile: OpenTestFile(name, false); break;
      case station::HandOverRoute::OpenDocument: OpenDocumentFile(name); break;
      case station::HandOverRoute::Ignore: break;
    }
  }
  event->acceptProposedAction();
}

void CMainFrame::HideControlBars() {
  chamberBar_->hide();
  for (QDockWidget* bar : extraBars_) bar->hide();
}

void CMainFrame::ShowBarsByFlags() {
  barsShownOnce_ = true;
  chamberBar_->setVisible(controlButtonsFlag_);
  // Each of the five extra bars shows only when both the master control-buttons flag and its own
  // flag are set; extraBars_ must hold at least five bars.
  for (int i = 0; i < 5; ++i) {
    extraBars_[static_cast<std::size_t>(i)]->setVisible(controlButtonsFlag_ && extraFlags_[i]);
  }
  actions_[Command::ControlButtons]->setChecked(controlButtonsFlag_);
}

QString CMainFrame::filePaneText() const {
  if (!document() || document()->profilePath.empty()) return {};
  // completeBaseName drops only the last suffix, so "C:/tests/Oven.Run.qcp" shows as "Oven.Run".
  return QFileInfo(FromPath(document()->profilePath)).completeBaseName();
}

QString CMainFrame::testKindPaneText() const {
  return testKind_ == kTestKindChamber ? QString("Chamber") : QString("Unknown");
}

// A path already on the list moves to the front instead of appearing twice; the list is then
// trimmed to kRecentFiles. For example, [A, B, C] with B added becomes [B, A, C].
void CMainFrame::AddRecentFile(const std::string& path) {
  const QString file = FromPath(path);
  recent_.removeAll(file);
  recent_.prepend(file);
  while (recent_.size() > kRecentFiles) recent_.removeLast();
  RebuildRecentMenu();
}

void CMainFrame::RemoveRecentFile(const QString& path) {
  recent_.removeAll(path);
  RebuildRecentMenu();
}

void CMainFrame::RebuildRecentMenu() {
  recentMenu_->clear();
  for (int i = 0; i < recent_.size(); ++i) {
    QString shown = recent_[i];
    // Long paths keep their last 57 characters behind "...", so no entry is longer than 60
    // characters.
    if (shown.size() > 60) shown = "..." + shown.right(57);
    const QString file = recent_[i];
    recentMenu_->addAction(QString("&%1 %2").arg(i + 1).arg(shown), this, [this, file] {
      // An entry whose file no longer opens is dropped from the list.
      if (!OpenTestFile(ToPath(file), false)) RemoveRecentFile(file);
    });
  }
  recentMenu_->setEnabled(!recent_.isEmpty());
  QSettings user(ctx_.userSettingsFile, QSettings::IniFormat);
  // Keys File1 to File<kRecentFiles> are rewritten every time, and keys beyond the list's length
  // are removed, so a shorter list leaves no stale entries in the user settings.
  for (int i = 1; i <= kRecentFiles; ++i) {
    const QString key = QString("MRU/File%1").arg(i);
    if (i <= recent_.size()) {
      user.setValue(key, recent_[i - 1]);
    } else {
      user.remove(key);
    }
  }
}

}  // namespace kelvora::ui
