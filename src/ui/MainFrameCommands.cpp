// The main frame's commands: the run buttons, files, the configuration, graph timing and bars.
#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QMdiArea>
#include <QProcess>
#include <algorithm>
#include <QSettings>
#include <QStatusBar>

#include "automation/RemoteControl.h"
#include "chamber/ChamberDoc.h"
#include "chamber/LiveTest.h"
#include "chamber/OpenAnyChamberFile.h"
#include "chamber/RunEngine.h"
#include "chamber/StopCodes.h"
#include "controllers/DriverFactory.h"
#include "platform/MachineStore.h"
#include "platform/Prompt.h"
#include "platform/Text.h"
#include "security/Security.h"
#include "ui/BigDisplay.h"
#include "ui/ChamberControlBar.h"
#include "ui/MainFrame.h"
#include "ui/WindowFit.h"
#include "ui/dialogs/CControllerPid.h"
#include "ui/dialogs/CShakerTestSchedule.h"
#include "ui/graphs/GraphLayout.h"

namespace kelvora::ui {

// Asks for a profile or data file, starting at the open test's profile path, or at the last
// chamber test when no test is open or it has no profile path. Cancel changes nothing. A chosen
// file goes to OpenTestFile with quiet off, so a file that cannot be read is reported and the old
// test stays open.
void CMainFrame::OnOpenTest() {
  platform::FileChoice choice;
  choice.title = "Open Test";
  choice.filter =
      "Chamber Profiles (*.qcp)|*.qcp|All Profiles (*.q?p)|*.q?p|Extract profile from data (*.q?d)|*.q?d||";
  choice.defaultExtension = "qcp";
  choice.initialPath = document() && !document()->profilePath.empty() ? document()->profilePath : LastChamberTest();
  if (const auto file = ctx_.prompt->ChooseFile(choice)) OpenTestFile(*file, false);
}

// Calls SelectTest with an empty path, which it takes as "Last Chamber Test"; the open chamber
// test is closed first.
void CMainFrame::OnSelectTestType() { SelectTest(kTestKindChamber, {}); }

// Unpausing goes through OnPauseGraphUpdates, so the saved update time is restored and passed to
// the station before the start. RefreshWindows then lets the windows catch up with the state the
// start button left.
void CMainFrame::OnRunTest() {
  if (graphsPaused_) OnPauseGraphUpdates();   // a run always starts with live graphs
  station_->StartButton();
  RefreshWindows();
}

void CMainFrame::OnStopTest() {
  station_->StopButton();
  RefreshWindows();
}

void CMainFrame::OnAdvance() {
  station_->Advance();
}

// Needs an open test, and the shift head's check must pass when a Security object exists. The
// graphs are redrawn only when the station reports that the data was cleared.
void CMainFrame::OnResetData() {
  if (!engine()) return;
  if (ctx_.security && !ctx_.security->RequireShiftHead()) return;
  if (station_->ClearData()) RefreshGraphs();
}

// Nothing happens when the manualEdit factory is empty. driver() may be null and is passed on as
// it is.
void CMainFrame::OnManualEdit() {
  if (!engine() || !windows_.manualEdit) return;
  if (ctx_.security && !ctx_.security->RequireShiftHead()) return;
  windows_.manualEdit(*engine(), driver(), this);
}

// On success the saved file's name stays in the status bar for 5000 ms. On failure the engine's
// last save error is shown in an error box.
void CMainFrame::OnDataFile() {
  if (!engine()) return;
  if (station_->SaveDataFile()) {
    statusBar()->showMessage("Saved " + QFile::decodeName(QByteArray::fromStdString(engine()->lastSavedFile())), 5000);
  } else {
    ctx_.prompt->Show("The data file could not be saved:\n" + engine()->lastSaveError(), "Error",
                      platform::Buttons::Ok, platform::Icon::Error, true);
  }
}

// Uses the open document's data folder, or the configured data folder when no test is open or its
// folder is empty. xdg-open is started detached, so the frame does not wait for it. Only a failure
// to start is reported, as QProcess's error value plus one.
void CMainFrame::OnExplorer() {
  const std::string folder = document() && !document()->dataFolder.empty() ? document()->dataFolder : ctx_.folders.data;
  QProcess process;
  process.setProgram("xdg-open");
  process.setArguments({QFile::decodeName(QByteArray::fromStdString(folder))});
  if (!process.startDetached()) {
    ctx_.prompt->Show(platform::FormatC("Error %d", static_cast<int>(process.error()) + 1), "Explorer");
  }
}

void CMainFrame::OnStopCodeHelp() {
  // The help topic of the code, as the help file numbers them; without a code, the
  // topic of the test kind.
  const int code = document() ? document()->stopCode : 0;
  // Worked example: stop code 0x0012 gives topic 0x40012 = 262162. With no code and test kind 7,
  // the topic is (7 + 1264) * 256 = 325376.
  const int topic = code != 0 ? code + 0x40000 : (testKind_ + 1264) * 256;
  const std::string text = code != 0 ? chamber::StopCodeText(code) : std::string("No stop code is set.");
  ctx_.prompt->Show(platform::FormatC("Stop code 0x%04X: %s\n\nHelp topic %d", code, text.c_str(), topic), "Stop Code");
}

void CMainFrame::OnDiagnosticCounters() {
  const controllers::CSerialController* drv = driver();
  // errorCount is read with load(). Without a driver the count shows as 0.
  ctx_.prompt->Show(platform::FormatC("Controller Errors: %d", drv ? drv->errorCount.load() : 0), "Diagnostic Counters");
}

void CMainFrame::OnTestSchedule() {
  // Modal: exec() blocks until the schedule window is closed, and the window is destroyed when
  // this method returns.
  CShakerTestSchedule window(*station_, *ctx_.prompt, ctx_.security, this);
  window.exec();
}

// A station observer hook, called while the driver is being replaced. The PID window holds a
// reference to the old driver, so it must go first.
void CMainFrame::DriverReplacing() {
  ClosePidWindow();   // it works on the driver that goes now
}

void CMainFrame::OnSystemSuspend() {
  // Suspend needs an open test, because the suspend stops that test.
  if (!engine()) return;
  station_->Suspend();
  RefreshWindows();
}

void CMainFrame::OnSystemResume() {
  // Runs whether or not a test is open, since the hardware set-up comes from the stored settings.
  station_->Resume();
}

// Needs an open document, because the old profile is imported into it. A failed import returns
// without refreshing anything.
void CMainFrame::OnImportProfiles() {
  if (!document()) return;
  platform::FileChoice choice;
  choice.title = "Import Test Profiles";
  choice.filter = "Old Chamber Profiles (*.chm)|*.chm||";
  choice.defaultExtension = "chm";
  choice.initialPath = ctx_.folders.data + "Profiles/";
  const auto file = ctx_.prompt->ChooseFile(choice);
  if (!file) return;
  if (!chamber::ImportOldProfileCommand(*document(), *file)) return;
  RefreshWindows();
  RefreshGraphs();
}

// Needs no open test, because ImportOldChamberData builds a document of its own.
void CMainFrame::OnImportData() {
  platform::FileChoice choice;
  choice.title = "Import Data";
  choice.filter = "Old Chamber Data (*.rsk)|*.rsk||";
  choice.defaultExtension = "rsk";
  choice.initialPath = ctx_.folders.data + "Data/";
  if (const auto file = ctx_.prompt->ChooseFile(choice)) ImportOldChamberData(*file);
}

void CMainFrame::OnGraphUpdateTime() {
  // While the graphs are paused, graphUpdateMs_ holds kPausedGraphMs, so the dialog starts from
  // the saved time instead. The field accepts 100 ms to one hour, in 100 ms steps.
  const int current = graphsPaused_ ? savedGraphUpdateMs_ : graphUpdateMs_;
  // A dialog of its own: the framework's input dialog fixes its width to the field's.
  QDialog dialog(this);
  dialog.setWindowTitle("Graph Update Time");
  auto* field = new QSpinBox(&dialog);
  field->setRange(100, 3600000);
  field->setSingleStep(100);
  field->setValue(current);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* form = new QFormLayout(&dialog);
  form->addRow("Update time (ms):", field);
  form->addRow(buttons);
  KeepTitleWhole(dialog);
  if (dialog.exec() != QDialog::Accepted) return;
  const int ms = field->value();
  // The time is always written to the ini file. While paused, only the saved value changes and the
  // station keeps the paused time. Example: paused, the user enters 500; savedGraphUpdateMs_
  // becomes 500 and the station stays at 1000000000 until the pause is undone.
  config::ChamberIni(ctx_.folders).WriteString("Graph Time", "mS Update Time", platform::FormatC("%u", static_cast<unsigned>(ms)));
  if (graphsPaused_) {
    savedGraphUpdateMs_ = ms;
  } else {
    graphUpdateMs_ = ms;
  }
  station_->SetGraphRefreshMs(graphUpdateMs_);
}

void CMainFrame::OnPauseGraphUpdates() {
  // Pausing parks the current time in savedGraphUpdateMs_ and substitutes kPausedGraphMs
  // (1,000,000,000 ms, about 11.6 days), so the graphs in effect stop refreshing. Unpausing
  // restores the parked time.
  if (!graphsPaused_) {
    savedGraphUpdateMs_ = graphUpdateMs_;
    graphUpdateMs_ = kPausedGraphMs;
  } else {
    graphUpdateMs_ = savedGraphUpdateMs_;
  }
  graphsPaused_ = !graphsPaused_;
  station_->SetGraphRefreshMs(graphUpdateMs_);
  actions_[Command::PauseGraphUpdates]->setChecked(graphsPaused_);
}

void CMainFrame::OnControlButtons() {
  // The new state comes from the bar's actual visibility, not from the flag, so a bar hidden by
  // its own close button shows again. An extra bar is shown only when the control buttons are
  // shown and that bar's own flag is set.
  controlButtonsFlag_ = !chamberBar_->isVisible();
  barsShownOnce_ = true;
  chamberBar_->setVisible(controlButtonsFlag_);
  for (int i = 0; i < 5; ++i) extraBars_[static_cast<std::size_t>(i)]->setVisible(controlButtonsFlag_ && extraFlags_[i]);
  actions_[Command::ControlButtons]->setChecked(controlButtonsFlag_);
  RefreshWindows();
}

void CMainFrame::OnExtraBar(int index) {
  // The flag records the resulting visibility, so OnControlButtons can later restore the bar.
  // Index mapping: 0 is ExtraAccels0, 1 is ExtraTemps, and 2 to 4 are ExtraAccels1 to
  // ExtraAccels3, the same order as extraFlags_.
  QDockWidget* bar = extraBars_[static_cast<std::size_t>(index)];
  bar->setVisible(bar->isHidden());
  extraFlags_[index] = !bar->isHidden();
  actions_.at(std::array{Command::ExtraAccels0, Command::ExtraTemps, Command::ExtraAccels1, Command::ExtraAccels2,
                         Command::ExtraAccels3}[index])->setChecked(extraFlags_[index]);
}

void CMainFrame::OnResetControlButtons() {
  // Re-docks the chamber bar on the left and drops the "1.9.95" group from the user settings file.
  // An open big display or PID window is closed and reopened, so it is built afresh.
  chamberBar_->setFloating(false);
  addDockWidget(Qt::LeftDockWidgetArea, chamberBar_);
  chamberBar_->show();
  controlButtonsFlag_ = true;
  actions_[Command::ControlButtons]->setChecked(true);
  QSettings(ctx_.userSettingsFile, QSettings::IniFormat).remove("1.9.95");
  // The big display goes back to its first-time place too.
  ForgetBigDisplayPlacement(*ctx_.machine, graphLayoutNumber());
  if (bigDisplay_) {
    CloseBigDisplay();
    ToggleBigDisplay();
  }
  if (pidWindow_) {
    ClosePidWindow();
    TogglePidWindow();
  }
}

CControllerPid* CMainFrame::pidWindow() const { return pidWindow_.data(); }

void CMainFrame::ClosePidWindow() {
  // Clearing the pointer first makes pidWindow() return null at once. A second call, or a toggle,
  // then sees no window.
  if (!pidWindow_) return;
  CControllerPid* window = pidWindow_.data();
  pidWindow_.clear();
  window->hide();          // stops its read check
  window->deleteLater();   // the request may come from inside its own handler
  actions_[Command::ControllerPid]->setChecked(false);
}

void CMainFrame::TogglePidWindow() {
  // Acts as a toggle. Without a driver no window opens and the menu tick stays off.
  if (pidWindow_) {
    ClosePidWindow();
    return;
  }
  controllers::CSerialController* drv = driver();
  if (!drv) return;
  pidWindow_ = new CControllerPid(*drv, *ctx_.prompt, this);
  pidWindow_->setAttribute(Qt::WA_DeleteOnClose);
  // Its own Close button deletes it; the menu tick follows. The action is the context,
  // so nothing runs once the frame's members are gone.
  QAction* action = actions_[Command::ControllerPid];
  connect(pidWindow_, &QObject::destroyed, action, [action] { action->setChecked(false); });
  pidWindow_->show();
  actions_[Command::ControllerPid]->setChecked(true);
}

void CMainFrame::OnToolTips() {
  // The flag reaches only the chamber control bar.
  toolTips_ = !toolTips_;
  chamberBar_->SetToolTipsEnabled(toolTips_);
  actions_[Command::ToolTips]->setChecked(toolTips_);
}

}  // namespace kelvora::ui
