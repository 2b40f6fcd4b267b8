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

#include "app/CommandLine.h"
#include "chamber/ChamberDoc.h"
#include "chamber/DewPoint.h"
#include "chamber/Limits.h"
#include "chamber/LiveTest.h"
#include "chamber/RunEngine.h"
#include "controllers/SerialController.h"
#include "platform/Log.h"
#include "platform/MachineStore.h"
#include "platform/Prompt.h"
#include "platform/Text.h"
#include "ui/BigDisplay.h"
#include "ui/ChamberControlBar.h"
#include "ui/MainFrame.h"

namespace kelvora::ui {
namespace {

constexpr const char* kDefaultProfile = "Profiles/Default.qcp";

QString FromPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string ToPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

std::string Extension(const std::string& path) {
  const auto dot = path.rfind('.');
  return dot == std::string::npos ? std::string() : platform::ToLowerAscii(path.substr(dot + 1));
}

// The profile a fresh machine starts with: up to 60 °C and 80 % RH in 20 minutes, 20
// minutes there, back to room conditions in 20 minutes. Enough to see the chamber
// follow its set points on the simulated controller.
void WriteStarterProfile(chamber::CChamberDoc& doc) {
  doc.ResetToDefaults();
  constexpr float kTemperature[] = {25.0f, 60.0f, 60.0f, 25.0f};
  constexpr float kHumidity[] = {50.0f, 80.0f, 80.0f, 50.0f};
  constexpr float kMinutes[] = {0.0f, 20.0f, 20.0f, 20.0f};
  doc.pointCount = 4;
  for (int k = 0; k < doc.pointCount; ++k) {
    doc.temperature[k] = kTemperature[k];
    doc.humidity[k] = kHumidity[k];
    doc.time[k] = kMinutes[k];
    doc.vibration[k] = chamber::kOffMarker;
    doc.deviation[k] = doc.deviation[0];
    doc.events[k] = doc.events[0];
    doc.kind[k] = chamber::kNorm;
  }
  doc.BuildDemandCurve();
}

}  // namespace

std::string CMainFrame::LastChamberTest() const {
  return app::ChamberIni(ctx_.folders)
      .GetString("System Startup", "Last Chamber Test", ctx_.folders.data + kDefaultProfile);
}

std::unique_ptr<chamber::CChamberDoc> CMainFrame::NewDocument() {
  chamber::ChamberDocContext context;
  context.prompt = ctx_.prompt;
  context.folders = ctx_.folders;
  context.units = ctx_.settings.units;
  if (controllers::CSerialController* drv = driver()) {
    context.controller.tempChannels = drv->tempChannels.load();
    context.controller.hasHumidity = drv->hasHumidity.load();
    context.controller.hasVibration = drv->hasVibration.load();
    context.controller.eventCount = drv->eventCount.load();
    context.controller.controllerKind = drv->controllerKind.load();
  }
  auto doc = chamber::CreateChamberDoc(context);
  if (doc) doc->documentMode = 0;   // the live test
  return doc;
}

void CMainFrame::InstallDocument(std::unique_ptr<chamber::CChamberDoc> doc) {
  engine_.reset();
  doc_ = std::move(doc);
  const platform::IniFile ini = app::ChamberIni(ctx_.folders);
  chamber::RunSettings run;
  run.auxMask = ini.GetInt("System Parameters", "Aux Mask", 0) & 0xFF;
  run.rateLimitRange = ctx_.settings.temperatureRateLimitRange;
  run.rateLimitPerMinute = ctx_.settings.temperatureRateLimitRangeValue;
  run.vendor = ctx_.settings.vendor;
  run.graphRefreshMs = graphUpdateMs_;
  chamber::RunHooks hooks;
  limits_ = std::make_unique<chamber::DocumentLimitCheck>(*doc_, ctx_.settings.vendor);
  dewPoint_ = std::make_unique<chamber::DewPointCheck>(chamber::DewPointSettingsFrom(ctx_.settings));
  hooks.limits = limits_.get();
  hooks.dewPoint = dewPoint_.get();
  if (windows_.startOffset) {
    hooks.askStartOffset = [this](std::int64_t last) { return windows_.startOffset(last, this); };
  }
  engine_ = std::make_unique<chamber::RunEngine>(*doc_, *ctx_.clock, *ctx_.prompt, schedule_, run, std::move(hooks));
  engine_->SetDriver(driver());
  cycle_->hooks().chamberBar = engine_.get();
  graphMs_ = 0;
  filePane_->setText(filePaneText());
}

void CMainFrame::CloseTestGraphWindows() {
  for (QMdiSubWindow* w : mdi_->subWindowList()) {
    if (!w->property(kImportedData).toBool()) w->close();
  }
}

void CMainFrame::CloseDocument() {
  CloseTestGraphWindows();
  cycle_->hooks().chamberBar = nullptr;
  engine_.reset();
  limits_.reset();
  dewPoint_.reset();
  doc_.reset();
  filePane_->clear();
}

void CMainFrame::StopOpenTest() {
  if (engine_) engine_->Stop();
}

bool CMainFrame::OpenChamberTest(const std::string& path) {
  const std::string file = path.empty() ? LastChamberTest() : path;
  auto doc = NewDocument();
  if (!doc) return false;
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    if (!doc->OpenFile(file)) {
      platform::LogWarning("chamber test " + file + " could not be read; starting from the default profile");
      doc->ResetToDefaults();
    }
  } else if (file == ctx_.folders.data + kDefaultProfile) {
    // A fresh machine: the default profile is written once, with a data folder of its
    // own in the data folder, so the first run's files land where the operator looks.
    WriteStarterProfile(*doc);
    doc->dataFolder = ctx_.folders.data + "Data/Default";
    std::filesystem::create_directories(ctx_.folders.data + "Profiles", ec);
    std::filesystem::create_directories(doc->dataFolder, ec);
    doc->SaveProfileFile(file);
  } else {
    platform::LogWarning("chamber test " + file + " does not exist; starting from the default profile");
    doc->ResetToDefaults();
  }
  InstallDocument(std::move(doc));
  docFile_ = file;
  return true;
}

bool CMainFrame::SelectTest(int testKind, std::string path) {
  if (doc_) {
    StopOpenTest();
    SaveGraphLayout();
  }
  CloseBigDisplay();
  ClosePidWindow();
  if (barsShownOnce_) controlButtonsFlag_ = chamberBar_->isVisible();
  HideControlBars();
  if (isMinimized()) showNormal();
  CloseDocument();
  testKind_ = kTestKindChamber;
  (void)testKind;   // only the chamber test exists
  if (!OpenChamberTest(path)) return false;
  ShowBarsByFlags();
  RestoreGraphLayout();
  app::ChamberIni(ctx_.folders).WriteString("System Startup", "Last Test", std::to_string(testKind_));
  if (!doc_->profilePath.empty()) AddRecentFile(doc_->profilePath);
  return true;
}

bool CMainFrame::OpenTestFile(std::string path, bool quiet) {
  const std::string ext = Extension(path);
  if (ext != "qcp" && ext != "qcd") {
    if (!quiet) {
      ctx_.prompt->Show("Invalid test profile name.\nPlease try another file name.", "File Message",
                        platform::Buttons::Ok, platform::Icon::Error, true);
    }
    return false;
  }
  if (testKind_ != kTestKindChamber || !doc_) return SelectTest(kTestKindChamber, path);
  StopOpenTest();
  SaveGraphLayout();
  // Read into a new document, so a file that cannot be read leaves the open test as
  // it was instead of half-replaced.
  auto doc = NewDocument();
  if (!doc || !doc->OpenFile(path)) {
    if (!quiet) {
      ctx_.prompt->Show("Unable to open the specified file.\nPlease try another file name.", "File Message",
                        platform::Buttons::Ok, platform::Icon::Error, true);
    }
    return false;
  }
  CloseTestGraphWindows();
  InstallDocument(std::move(doc));
  docFile_ = path;
  RestoreGraphLayout();
  if (ext != "qcd") AddRecentFile(path);
  if (!quiet) CheckDataFolder();
  return true;
}

void CMainFrame::CheckDataFolder() { chamber::OfferToCreateDataFolder(doc_->dataFolder, *ctx_.prompt); }

void CMainFrame::OpenDocumentFile(const std::string& path) {
  // Whichever way a name arrives (command line, hand-over, dropped), its kind decides.
  switch (app::RouteCommandLineFile(path)) {
    case app::FileRoute::Document:
      OpenTestFile(path, false);
      break;
    case app::FileRoute::Schedule:
      ctx_.prompt->Notice(path + "\nTest schedules cannot be opened by this version.");
      break;
    case app::FileRoute::OldChamberData:
      ImportOldChamberData(path);
      break;
  }
}

void CMainFrame::OpenCommandLineFiles(const std::string& commandLine) {
  for (const std::string& name : app::SplitCommandLine(commandLine)) OpenDocumentFile(name);
}

void CMainFrame::HandOverReceived(const QString& text) {
  // Each name of the handed-over command line is treated as the running instance
  // treats a handed-over text, so a quoted path or several files open as well.
  for (const std::string& name : app::SplitCommandLine(ToPath(text))) {
    switch (app::RouteHandOverText(name)) {
      case app::HandOverRoute::OpenTestFile: OpenTestFile(name, false); break;
      case app::HandOverRoute::OpenDocument: OpenDocumentFile(name); break;
      case app::HandOverRoute::Ignore: break;
    }
  }
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
  activateWindow();
  for (const QUrl& url : event->mimeData()->urls()) {
    if (!url.isLocalFile()) continue;
    const std::string name = ToPath(url.toLocalFile());
    switch (app::RouteDroppedFile(name)) {
      case app::HandOverRoute::OpenTestFile: OpenTestFile(name, false); break;
      case app::HandOverRoute::OpenDocument: OpenDocumentFile(name); break;
      case app::HandOverRoute::Ignore: break;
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
  for (int i = 0; i < 5; ++i) {
    extraBars_[static_cast<std::size_t>(i)]->setVisible(controlButtonsFlag_ && extraFlags_[i]);
  }
  actions_[Command::ControlButtons]->setChecked(controlButtonsFlag_);
}

QString CMainFrame::filePaneText() const {
  if (!doc_ || doc_->profilePath.empty()) return {};
  return QFileInfo(FromPath(doc_->profilePath)).completeBaseName();
}

QString CMainFrame::testKindPaneText() const {
  return testKind_ == kTestKindChamber ? QString("Chamber") : QString("Unknown");
}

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
    if (shown.size() > 60) shown = "..." + shown.right(57);
    const QString file = recent_[i];
    recentMenu_->addAction(QString("&%1 %2").arg(i + 1).arg(shown), this, [this, file] {
      if (!OpenTestFile(ToPath(file), false)) RemoveRecentFile(file);
    });
  }
  recentMenu_->setEnabled(!recent_.isEmpty());
  QSettings user(ctx_.userSettingsFile, QSettings::IniFormat);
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
