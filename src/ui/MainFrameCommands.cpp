// The main frame's commands: the run buttons, files, graphs, bars and the big display.
#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QScreen>
#include <algorithm>
#include <QSettings>
#include <QStatusBar>

#include "app/Security.h"
#include "chamber/ChamberDoc.h"
#include "chamber/ImportOldData.h"
#include "chamber/OpenAnyChamberFile.h"
#include "chamber/RunEngine.h"
#include "chamber/StopCodes.h"
#include "controllers/DriverFactory.h"
#include "platform/MachineStore.h"
#include "platform/Prompt.h"
#include "platform/Text.h"
#include "ui/BigDisplay.h"
#include "ui/ChamberControlBar.h"
#include "ui/MainFrame.h"

namespace kelvora::ui {

void CMainFrame::OnOpenTest() {
  platform::FileChoice choice;
  choice.title = "Open Test";
  choice.filter =
      "Chamber Profiles (*.qcp)|*.qcp|All Profiles (*.q?p)|*.q?p|Extract profile from data (*.q?d)|*.q?d||";
  choice.defaultExtension = "qcp";
  choice.initialPath = doc_ && !doc_->profilePath.empty() ? doc_->profilePath : LastChamberTest();
  if (const auto file = ctx_.prompt->ChooseFile(choice)) OpenTestFile(*file, false);
}

void CMainFrame::OnSelectTestType() { SelectTest(kTestKindChamber, {}); }

void CMainFrame::OnRunTest() {
  if (graphsPaused_) OnPauseGraphUpdates();   // a run always starts with live graphs
  if (engine_) engine_->StartButton();
  RefreshWindows();
}

void CMainFrame::OnStopTest() {
  if (engine_) engine_->StopButton();
  RefreshWindows();
}

void CMainFrame::OnAdvance() {
  if (engine_) engine_->AdvanceSegment();
}

void CMainFrame::OnResetData() {
  if (!engine_) return;
  if (ctx_.security && !ctx_.security->RequireShiftHead()) return;
  if (engine_->ClearData()) RefreshGraphs();
}

void CMainFrame::OnManualEdit() {
  if (engine_ && windows_.manualEdit) windows_.manualEdit(*engine_, driver(), this);
}

void CMainFrame::OnDataFile() {
  if (!engine_) return;
  if (engine_->SaveDataFile()) {
    statusBar()->showMessage("Saved " + QFile::decodeName(QByteArray::fromStdString(doc_->AutomaticDataFileName())), 5000);
  }
}

void CMainFrame::OnExplorer() {
  const std::string folder = doc_ && !doc_->dataFolder.empty() ? doc_->dataFolder : ctx_.folders.data;
  QProcess process;
  process.setProgram("xdg-open");
  process.setArguments({QFile::decodeName(QByteArray::fromStdString(folder))});
  if (!process.startDetached()) {
    ctx_.prompt->Show(platform::FormatC("Error %d", static_cast<int>(process.error()) + 1), "Explorer");
  }
}

void CMainFrame::OnDiagnosticCounters() {
  const controllers::CSerialController* drv = driver();
  ctx_.prompt->Show(platform::FormatC("Controller Errors: %d", drv ? drv->errorCount.load() : 0), "Diagnostic Counters");
}

void CMainFrame::OnParameters() {
  if (!windows_.parameters || !windows_.parameters(this)) return;
  // The controller selection changed: the new driver replaces the old one now.
  if (engine_ && engine_->IsRunning()) {
    StopOpenTest();
    chamber::RecordStopCode(*doc_, chamber::stopcode::kTestParametersChanged);
  }
  if (engine_) engine_->SetDriver(nullptr);
  driverHost_->Recreate();
  if (engine_) engine_->SetDriver(driver());
}

void CMainFrame::OnNewGraph() {
  // Temperature first, then humidity, then vibration, then round again.
  constexpr int kKinds[] = {700, 701, 702};
  OnNewGraphOfKind(kKinds[mdi_->subWindowList().size() % 3]);
}

void CMainFrame::OnNewGraphOfKind(int kind) {
  if (doc_) OpenGraphWindow(*doc_, kind, filePaneText());
}

QMdiSubWindow* CMainFrame::OpenGraphWindow(chamber::CChamberDoc& doc, int kind, const QString& fileText) {
  if (!windows_.newGraph) return nullptr;
  QWidget* graph = windows_.newGraph(doc, kind, nullptr);
  if (!graph) return nullptr;
  QMdiSubWindow* sub = mdi_->addSubWindow(graph);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  const char* titles[] = {"Temperature", "Humidity", "Vibration"};
  sub->setWindowTitle(QString("%1 - %2").arg(fileText, titles[std::clamp(kind - 700, 0, 2)]));
  sub->setWindowIcon(windowIcon());
  sub->resize(640, 420);
  sub->show();
  if (windows_.refreshGraph) windows_.refreshGraph(graph);
  return sub;
}

void CMainFrame::OnImportProfiles() {
  if (!doc_) return;
  platform::FileChoice choice;
  choice.title = "Import Test Profiles";
  choice.filter = "Old Chamber Profiles (*.chm)|*.chm||";
  choice.defaultExtension = "chm";
  choice.initialPath = ctx_.folders.data + "Profiles/";
  const auto file = ctx_.prompt->ChooseFile(choice);
  if (!file) return;
  if (!chamber::ImportOldProfileCommand(*doc_, *file)) return;
  RefreshWindows();
  RefreshGraphs();
}

void CMainFrame::OnImportData() {
  platform::FileChoice choice;
  choice.title = "Import Data";
  choice.filter = "Old Chamber Data (*.rsk)|*.rsk||";
  choice.defaultExtension = "rsk";
  choice.initialPath = ctx_.folders.data + "Data/";
  if (const auto file = ctx_.prompt->ChooseFile(choice)) ImportOldChamberData(*file);
}

namespace {

// Keeps an imported document alive exactly as long as the graph window showing it.
class DocumentHolder final : public QObject {
 public:
  DocumentHolder(std::unique_ptr<chamber::CChamberDoc> doc, QObject* parent)
      : QObject(parent), doc_(std::move(doc)) {}

 private:
  std::unique_ptr<chamber::CChamberDoc> doc_;
};

}  // namespace

bool CMainFrame::ImportOldChamberData(const std::string& path) {
  chamber::ChamberDocContext context;
  context.prompt = ctx_.prompt;
  context.folders = ctx_.folders;
  context.units = ctx_.settings.units;
  auto doc = chamber::CreateChamberDoc(context);
  if (!doc) return false;
  chamber::OldDataGraphValues graphValues;
  if (!doc->ImportOldData(path, &graphValues)) return false;
  const QString name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).completeBaseName();
  chamber::CChamberDoc& shown = *doc;
  QMdiSubWindow* sub = OpenGraphWindow(shown, 700, name);
  if (!sub) return false;
  // Created after the graph widget, so it is destroyed after it: the graph never
  // outlives its document.
  new DocumentHolder(std::move(doc), sub);
  return true;
}

void CMainFrame::OnGraphUpdateTime() {
  bool ok = false;
  const int current = graphsPaused_ ? savedGraphUpdateMs_ : graphUpdateMs_;
  const int ms = QInputDialog::getInt(this, "Graph Update Time", "Update time (ms):", current, 100, 3600000, 100, &ok);
  if (!ok) return;
  app::ChamberIni(ctx_.folders).WriteString("Graph Time", "mS Update Time", platform::FormatC("%u", static_cast<unsigned>(ms)));
  if (graphsPaused_) {
    savedGraphUpdateMs_ = ms;
  } else {
    graphUpdateMs_ = ms;
  }
}

void CMainFrame::OnPauseGraphUpdates() {
  if (!graphsPaused_) {
    savedGraphUpdateMs_ = graphUpdateMs_;
    graphUpdateMs_ = kPausedGraphMs;
  } else {
    graphUpdateMs_ = savedGraphUpdateMs_;
  }
  graphsPaused_ = !graphsPaused_;
  actions_[Command::PauseGraphUpdates]->setChecked(graphsPaused_);
}

void CMainFrame::OnControlButtons() {
  controlButtonsFlag_ = !chamberBar_->isVisible();
  barsShownOnce_ = true;
  chamberBar_->setVisible(controlButtonsFlag_);
  for (int i = 0; i < 5; ++i) extraBars_[static_cast<std::size_t>(i)]->setVisible(controlButtonsFlag_ && extraFlags_[i]);
  actions_[Command::ControlButtons]->setChecked(controlButtonsFlag_);
  RefreshWindows();
}

void CMainFrame::OnExtraBar(int index) {
  QDockWidget* bar = extraBars_[static_cast<std::size_t>(index)];
  bar->setVisible(bar->isHidden());
  extraFlags_[index] = !bar->isHidden();
  actions_.at(std::array{Command::ExtraAccels0, Command::ExtraTemps, Command::ExtraAccels1, Command::ExtraAccels2,
                         Command::ExtraAccels3}[index])->setChecked(extraFlags_[index]);
}

void CMainFrame::OnResetControlButtons() {
  chamberBar_->setFloating(false);
  addDockWidget(Qt::LeftDockWidgetArea, chamberBar_);
  chamberBar_->show();
  controlButtonsFlag_ = true;
  actions_[Command::ControlButtons]->setChecked(true);
  QSettings(ctx_.userSettingsFile, QSettings::IniFormat).remove("1.9.95");
  ctx_.machine->DeleteValue("Graphs", "ChamberBigDisplay");
  if (bigDisplay_) {
    CloseBigDisplay();
    ctx_.machine->DeleteValue("Graphs", "ChamberBigDisplay");
    ToggleBigDisplay();
  }
}

void CMainFrame::OnToolTips() {
  toolTips_ = !toolTips_;
  chamberBar_->SetToolTipsEnabled(toolTips_);
  actions_[Command::ToolTips]->setChecked(toolTips_);
}

CChamberBigDisplay* CMainFrame::bigDisplay() const { return bigDisplay_.data(); }

void CMainFrame::CloseBigDisplay() {
  if (!bigDisplay_) return;
  // Its placement is kept with the graph settings of the test.
  const QRect r = bigDisplay_->geometry();
  const auto bytes = app::EncodeWindowPlacement(app::WindowRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}, false);
  ctx_.machine->SetBinary("Graphs", "ChamberBigDisplay", bytes);
  // Later, not now: the request may come from inside the window's own event handler.
  CChamberBigDisplay* display = bigDisplay_.data();
  bigDisplay_.clear();
  display->hide();
  display->deleteLater();
  actions_[Command::BigDisplay]->setChecked(false);
}

void CMainFrame::ToggleBigDisplay() {
  if (bigDisplay_) {
    CloseBigDisplay();
  } else {
    bigDisplay_ = new CChamberBigDisplay(*ctx_.machine, this);
    connect(bigDisplay_, &CChamberBigDisplay::hideRequested, this, &CMainFrame::ToggleBigDisplay);
    if (doc_) bigDisplay_->Refresh(*doc_, engine_.get(), ctx_.settings.units);
    if (const auto bytes = ctx_.machine->GetBinary("Graphs", "ChamberBigDisplay")) {
      if (const auto placement = app::ParseWindowPlacement(*bytes); placement && placement->showState == app::kShowNormal) {
        const app::WindowRect& r = placement->normal;
        const QSize own = bigDisplay_->sizeHint();
        bigDisplay_->setGeometry(r.left, r.top, std::min(r.right - r.left, own.width()), std::min(r.bottom - r.top, own.height()));
      }
    } else {
      // First time: right of the main window when the screen has room, else inside its
      // right edge, so the graphs stay in view as far as possible.
      const QSize own = bigDisplay_->sizeHint();
      const QRect frame = frameGeometry();
      const QScreen* screen = this->screen();
      if (screen && frame.right() + own.width() + 8 <= screen->availableGeometry().right()) {
        bigDisplay_->move(frame.right() + 8, frame.top());
      } else {
        bigDisplay_->move(frame.right() - own.width() - 16, frame.top() + 90);
      }
    }
    bigDisplay_->show();
  }
  actions_[Command::BigDisplay]->setChecked(bigDisplay_ != nullptr);
}

}  // namespace kelvora::ui
