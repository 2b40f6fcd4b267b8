// The main frame's construction: actions, menus, toolbar, bars, status bar, the driver
// and the main cycle; and its shutdown rules.
#include "ui/MainFrame.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "automation/OscivaneLink.h"
#include "chamber/ChamberDoc.h"
#include "chamber/RunEngine.h"
#include "controllers/CommState.h"
#include "controllers/SerialController.h"
#include "platform/MachineStore.h"
#include "platform/Prompt.h"
#include "security/Security.h"
#include "ui/BigDisplay.h"
#include "ui/ChamberControlBar.h"
#include "ui/OscivaneBus.h"
#include "ui/SecurityLevelPane.h"
#include "ui/SecurityMenu.h"
#include "ui/bars/CExtraAccels.h"
#include "ui/bars/CExtraTemps.h"
#include "ui/bars/CRepShockControlButtons.h"
#include "ui/chart/ChartErrors.h"
#include "ui/define/CChamberPropertySheet.h"
#include "ui/graphs/ChamberGraph.h"

namespace kelvora::ui {
namespace {

// Key under which the dock and toolbar layout from saveState() is kept in the user settings file;
// a different key finds no saved layout, and restoreState with an empty array leaves the layout as
// built.
constexpr const char* kBarLayoutName = "1.9.95";
// Index-aligned with kExtraCommands and with extraBars_: slot 0 is the rep-shock bar, 1 the extra
// temperatures, 2 to 4 the accelerometer bars 1 to 3; the three lists must keep this order.
constexpr const char* kExtraFlagKeys[] = {"ExtraAccels0", "ExtraTemps", "ExtraAccels1", "ExtraAccels2", "ExtraAccels3"};
constexpr Command kExtraCommands[] = {Command::ExtraAccels0, Command::ExtraTemps, Command::ExtraAccels1,
                                      Command::ExtraAccels2, Command::ExtraAccels3};

}  // namespace

// Order matters: the actions exist before the menus and toolbar look them up, and the bars exist
// before restoreState places them. The timer is connected here but only StartMainTimer starts it.
CMainFrame::CMainFrame(FrameContext context, FrameWindows windows, QWidget* parent)
    : QMainWindow(parent), ctx_(std::move(context)), windows_(std::move(windows)) {
  setWindowTitle(QString::fromStdString(ctx_.settings.applicationName));
  setAcceptDrops(true);
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
  mdi_ = new QMdiArea(this);
  // The viewport's Resize events reach eventFilter, which restacks the graph windows.
  mdi_->viewport()->installEventFilter(this);
  mdi_->setViewMode(QMdiArea::SubWindowView);
  mdi_->setBackground(QColor(0x80, 0x80, 0x80));
  setCentralWidget(mdi_);

  // A graph period of zero or below falls back to 1000 ms.
  graphUpdateMs_ = ctx_.settings.graphUpdateMs > 0 ? ctx_.settings.graphUpdateMs : 1000;
  savedGraphUpdateMs_ = graphUpdateMs_;
  graphEnvironment_ = GraphEnvironmentFrom(ctx_.settings);
  graphEnvironment_.machine = ctx_.machine;
  chartErrors_ = std::make_unique<ChartErrorReport>(ctx_.prompt);
  graphEnvironment_.chartErrors = chartErrors_.get();
  const platform::IniFile ini = config::ChamberIni(ctx_.folders);
  // A missing ToolTips key counts as 1; any nonzero value turns tool tips on.
  toolTips_ = ini.GetInt("System Parameters", "ToolTips", 1) != 0;

  BuildActions();
  BuildMenus();
  BuildToolBar();
  BuildBars();
  BuildStatusBar();

  QSettings user(ctx_.userSettingsFile, QSettings::IniFormat);
  // Reads MRU/File1 up to MRU/File{kRecentFiles}; empty entries are skipped, so a gap does not
  // leave a blank menu line.
  for (int i = 1; i <= kRecentFiles; ++i) {
    const QString f = user.value(QString("MRU/File%1").arg(i)).toString();
    if (!f.isEmpty()) recent_ << f;
  }
  RebuildRecentMenu();
  restoreState(user.value(kBarLayoutName).toByteArray());
  // The chamber bar's own position is used only when exactly 8 bytes are stored and the restored
  // layout left the bar floating.
  if (const auto pos = ctx_.machine->GetBinary("Toolbars", "Chamber"); pos && pos->size() == 8 && chamberBar_->isFloating()) {
    // Two little-endian 32-bit values, x at byte 0 and y at byte 4: bytes 2C 01 00 00 give x =
    // 300.
    auto at = [&](int i) { return static_cast<std::int32_t>((*pos)[i] | ((*pos)[i + 1] << 8) | ((*pos)[i + 2] << 16) | ((*pos)[i + 3] << 24)); };
    chamberBar_->move(at(0), at(4));
  }
  HideControlBars();   // until a chamber test is open

  // The station gets its own copies of the folders and settings; later changes to ctx_ do not
  // reach it.
  station::StationContext stationContext;
  stationContext.folders = ctx_.folders;
  stationContext.settings = ctx_.settings;
  stationContext.prompt = ctx_.prompt;
  stationContext.clock = ctx_.clock;
  stationContext.dispatcher = ctx_.dispatcher;
  stationContext.randomSeed = ctx_.randomSeed;
  station_ = std::make_unique<station::ChamberStation>(std::move(stationContext));
  station_->SetGraphRefreshMs(graphUpdateMs_);
  // Without a startOffset window the station is given no question.
  if (windows_.startOffset) {
    station_->SetStartOffsetQuestion([this](std::int64_t last) { return windows_.startOffset(last, this); });
  }
  // Removed again in the destructor before the station is released.
  station_->AddObserver(this);
  station_->SetMeasurementNoticeHandler(
      [this](daq::IoKind kind, const std::string& text) { ShowMeasurementNotice(kind, text); });
  BuildOscivaneLink();
  connect(&timer_, &QTimer::timeout, this, &CMainFrame::OnTimer);
}

// The teardown order keeps windows that read the station from outliving it.
CMainFrame::~CMainFrame() {
  timer_.stop();
  // The graph windows go with the base class, after this object's members: their
  // closing must not reach the frame's commands any more.
  disconnect(mdi_, nullptr, this, nullptr);
  // Deleting a null pointer does nothing, so this also holds when no big display is open.
  delete bigDisplay_.data();
  CloseMeasurementWindows();   // they read the station, which goes next
  station_->RemoveObserver(this);
  station_.reset();
}

// The add helper makes one action, connects it to its slot and files it under its command in
// actions_; SP_CustomBase is the marker for no icon.
void CMainFrame::BuildActions() {
  auto add = [this](Command c, const QString& text, const QKeySequence& key, void (CMainFrame::*slot)(),
                    QStyle::StandardPixmap icon = QStyle::SP_CustomBase) {
    auto* a = new QAction(text, this);
    if (!key.isEmpty()) a->setShortcut(key);
    if (icon != QStyle::SP_CustomBase) a->setIcon(style()->standardIcon(icon));
    connect(a, &QAction::triggered, this, slot);
    actions_[c] = a;
    return a;
  };
  add(Command::OpenTest, "Open Test...", QKeySequence::Open, &CMainFrame::OnOpenTest, QStyle::SP_DialogOpenButton);
  add(Command::SelectTestType, "Select &Test Type", {}, &CMainFrame::OnSelectTestType);
  add(Command::DataFile, "&Data File", QKeySequence("Ctrl+S"), &CMainFrame::OnDataFile, QStyle::SP_DialogSaveButton);
  add(Command::Explorer, "Explorer", {}, &CMainFrame::OnExplorer, QStyle::SP_DirOpenIcon);
  add(Command::CreateReport, "Create &Report", QKeySequence("Ctrl+R"), &CMainFrame::OnCreateReport);
  add(Command::PrintReport, "&Print Report", {}, &CMainFrame::OnPrintReport);
  add(Command::Exit, "E&xit", {}, &CMainFrame::OnExit);
  add(Command::ImportProfiles, "&Test Profiles", {}, &CMainFrame::OnImportProfiles);
  add(Command::ImportData, "&Data", {}, &CMainFrame::OnImportData);
  add(Command::ExportText, "Text File", {}, &CMainFrame::OnExportText);
  add(Command::ExportMat, "MatLab File", {}, &CMainFrame::OnExportMat);
  add(Command::SaveMetaFile, "Meta File", {}, &CMainFrame::OnSaveMetaFile);
  add(Command::SaveBitmapFile, "Bitmap File", {}, &CMainFrame::OnSaveBitmapFile);
  add(Command::SavePngFile, "PNG File", {}, &CMainFrame::OnSavePngFile);
  add(Command::PreviousData, "Previous Data", QKeySequence(Qt::Key_Left), &CMainFrame::OnPreviousData);
  add(Command::NextData, "Next Data", QKeySequence(Qt::Key_Right), &CMainFrame::OnNextData);
  add(Command::NewTest, "New Test", {}, &CMainFrame::OnNewTest, QStyle::SP_FileIcon);
  add(Command::EditTest, "Edit Test", {}, &CMainFrame::OnEditTest, QStyle::SP_FileDialogContentsView);
  add(Command::RunTest, "Run Test", QKeySequence("F9"), &CMainFrame::OnRunTest, QStyle::SP_MediaPlay);
  add(Command::StopTest, "Sto&p Test", QKeySequence("F10"), &CMainFrame::OnStopTest, QStyle::SP_MediaStop);
  add(Command::Advance, "&Advance to next segment", QKeySequence("F11"), &CMainFrame::OnAdvance,
      QStyle::SP_MediaSkipForward);
  add(Command::DiagnosticCounters, "Diagnostic Counters", {}, &CMainFrame::OnDiagnosticCounters);
  add(Command::TestSchedule, "Test &Schedule...", {}, &CMainFrame::OnTestSchedule);
  // The PID, pause, control-button, tool-tip and big-display actions are checkable, so their check
  // marks show the state.
  add(Command::ControllerPid, "C&ontroller PID", {}, &CMainFrame::TogglePidWindow)->setCheckable(true);
  add(Command::NewGraph, "&New Graph", QKeySequence("Ctrl+N"), &CMainFrame::OnNewGraph, QStyle::SP_FileDialogDetailedView);
  add(Command::GraphSelection, "Graph &Selection...", {}, &CMainFrame::OnGraphSelection);
  add(Command::GraphColors, "Graph &Colors", {}, &CMainFrame::OnGraphColors);
  add(Command::GraphUpdateTime, "Graph Update &Time", {}, &CMainFrame::OnGraphUpdateTime);
  add(Command::PauseGraphUpdates, "Pause Graph Updates", QKeySequence("Ctrl+P"), &CMainFrame::OnPauseGraphUpdates,
      QStyle::SP_MediaPause)->setCheckable(true);
  add(Command::ControlButtons, "&Control Buttons", QKeySequence("F2"), &CMainFrame::OnControlButtons)->setCheckable(true);
  add(Command::ResetControlButtons, "&Reset Control Buttons", {}, &CMainFrame::OnResetControlButtons);
  add(Command::ToolTips, "Tool Tips", {}, &CMainFrame::OnToolTips)->setCheckable(true);
  add(Command::BigDisplay, "Chamber &Big Display", QKeySequence("Ctrl+B"), &CMainFrame::ToggleBigDisplay,
      QStyle::SP_ComputerIcon)->setCheckable(true);
  const char* extraTexts[] = {"Accelerometers &1-4", "Temperature &3-16", "Accelerometers &5-8",
                              "Accelerometers &9-12", "Accelerometer &13-16"};
  // Each extra-bar action passes its index i to OnExtraBar, so extraTexts must follow the order of
  // kExtraCommands.
  for (int i = 0; i < 5; ++i) {
    auto* a = new QAction(extraTexts[i], this);
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, i] { OnExtraBar(i); });
    actions_[kExtraCommands[i]] = a;
  }
  BuildGraphActions();
  actions_[Command::ToolTips]->setChecked(toolTips_);
  // Commands whose window callback is missing stay disabled instead of doing nothing when chosen.
  actions_[Command::NewGraph]->setEnabled(static_cast<bool>(windows_.newGraph));
  BuildConfigurationActions();
  BuildMeasurementActions();
  actions_[Command::GraphColors]->setEnabled(static_cast<bool>(windows_.graphColors));
  actions_[Command::GraphSelection]->setEnabled(static_cast<bool>(windows_.graphSelection));
  // CopyGraph is not added in this method itself, so this loop stays after the other Build*Actions
  // calls.
  for (Command c : {Command::SaveMetaFile, Command::SaveBitmapFile, Command::SavePngFile, Command::CopyGraph}) {
    actions_[c]->setEnabled(static_cast<bool>(windows_.graphPicture));
  }
}

// at() throws std::out_of_range for a command that was never created.
QAction* CMainFrame::command(Command c) const { return actions_.at(c); }

void CMainFrame::BuildMenus() {
  fileMenu_ = menuBar()->addMenu("&File");
  fileMenu_->addAction(actions_[Command::OpenTest]);
  fileMenu_->addAction(actions_[Command::OpenData]);
  fileMenu_->addAction(actions_[Command::SelectTestType]);
  fileMenu_->addSeparator();
  fileMenu_->addAction(actions_[Command::DataFile]);
  QMenu* saveAs = fileMenu_->addMenu("Save As");
  for (Command c : {Command::ExportText, Command::ExportMat, Command::SaveMetaFile, Command::SaveBitmapFile,
                    Command::SavePngFile}) {
    saveAs->addAction(actions_[c]);
  }
  fileMenu_->addAction(actions_[Command::CopyGraph]);
  fileMenu_->addAction(actions_[Command::PreviousData]);
  fileMenu_->addAction(actions_[Command::NextData]);
  fileMenu_->addAction(actions_[Command::CreateReport]);
  fileMenu_->addAction(actions_[Command::PrintReport]);
  fileMenu_->addAction(actions_[Command::Explorer]);
  fileMenu_->addSeparator();
  fileMenu_->addAction(actions_[Command::PrintGraph]);
  fileMenu_->addAction(actions_[Command::PrintOptions]);
  fileMenu_->addAction(actions_[Command::ScreenPrint]);
  QMenu* import = fileMenu_->addMenu("Import");
  import->addAction(actions_[Command::ImportProfiles]);
  import->addAction(actions_[Command::ImportData]);
  fileMenu_->addSeparator();
  recentMenu_ = fileMenu_->addMenu("Recent Tests");
  fileMenu_->addSeparator();
  fileMenu_->addAction(actions_[Command::Exit]);

  QMenu* test = menuBar()->addMenu("&Test");
  test->addAction(actions_[Command::NewTest]);
  test->addAction(actions_[Command::EditTest]);
  test->addSeparator();
  test->addAction(actions_[Command::RunTest]);
  test->addAction(actions_[Command::StopTest]);
  test->addAction(actions_[Command::Advance]);
  test->addSeparator();
  test->addAction(actions_[Command::ControllerPid]);
  test->addAction(actions_[Command::DiagnosticCounters]);
  QMenu* device = test->addMenu("Measurement &Device");
  for (Command c : {Command::IOCheck, Command::ColdJunctionValues, Command::DeviceNotice, Command::ManualReset}) {
    device->addAction(actions_[c]);
  }
  test->addSeparator();
  test->addAction(actions_[Command::TestSchedule]);
  // The security menu and the status pane follow the security level only when a security object is
  // given.
  if (ctx_.security) InsertSecurityMenu(menuBar(), *ctx_.security, this);

  QMenu* configuration = menuBar()->addMenu("&Configuration");
  for (Command c : {Command::Parameters, Command::RemoteInputs, Command::ChannelLabels, Command::SystemCalibration,
                    Command::TemperatureCalibration, Command::AccelSensitivity, Command::Units}) {
    configuration->addAction(actions_[c]);
  }
  configuration->addSeparator();
  configuration->addAction(actions_[Command::SectionHeadPassword]);

  QMenu* view = menuBar()->addMenu("&View");
  view->addAction(actions_[Command::ControlButtons]);
  view->addAction(actions_[Command::ResetControlButtons]);
  view->addAction(actions_[Command::ToolTips]);
  QMenu* bars = view->addMenu("Measurement Bars");
  for (Command c : {Command::ExtraTemps, Command::ExtraAccels0, Command::ExtraAccels1, Command::ExtraAccels2,
                    Command::ExtraAccels3}) {
    bars->addAction(actions_[c]);
  }
  view->addSeparator();
  view->addAction(actions_[Command::BigDisplay]);

  QMenu* graph = menuBar()->addMenu("&Graph");
  for (Command c : {Command::NewGraph, Command::DuplicateGraph, Command::GraphSelection, Command::RefreshGraph}) {
    graph->addAction(actions_[c]);
  }
  graph->addSeparator();
  graph->addAction(actions_[Command::AutoscaleY]);
  graph->addAction(actions_[Command::AutoscaleFull]);
  graph->addSeparator();
  graph->addAction(actions_[Command::CopyGraph]);
  graph->addAction(actions_[Command::PrintGraph]);
  graph->addSeparator();
  graph->addAction(actions_[Command::GraphColors]);
  graph->addAction(actions_[Command::GraphUpdateTime]);
  graph->addAction(actions_[Command::PauseGraphUpdates]);

  QMenu* cursor = menuBar()->addMenu("C&ursor");
  cursor->addAction(actions_[Command::CursorWindow]);
  cursor->addSeparator();
  cursor->addAction(actions_[Command::BaseCursor]);
  for (Command c : {Command::CursorStandard, Command::CursorDelta, Command::CursorSlope, Command::CursorMinimum,
                    Command::CursorMaximum, Command::CursorMean, Command::CursorDual, Command::CursorRms}) {
    cursor->addAction(actions_[c]);
  }
  cursor->addAction(actions_[Command::NextCursor]);
  cursor->addAction(actions_[Command::PreviousCursor]);
  QMenu* slope = cursor->addMenu("Slope &Units");
  // Axis 0 sets the x slope unit and axis 1 the y unit; choices are numbered 1 to 4 in the order
  // of names.
  for (int axis = 0; axis < 2; ++axis) {
    QMenu* sub = slope->addMenu(axis == 0 ? "&X Axis (log)" : "&Y Axis (log)");
    auto* group = new QActionGroup(sub);
    const char* names[] = {"&dB (amplitude)", "&oct", "d&ec", "dB (&power)"};
    for (int choice = 1; choice <= 4; ++choice) {
      QAction* a = sub->addAction(names[choice - 1]);
      a->setCheckable(true);
      // Each group starts with choice 2 checked, whatever the active graph's units are; the group
      // makes the choices exclusive per axis.
      a->setChecked(choice == 2);
      group->addAction(a);
      connect(a, &QAction::triggered, this, [this, axis, choice] {
        // Only the unit of this axis changes; the other axis keeps the graph's current value.
        OnActiveGraph([axis, choice](CChamberGraph& g) {
          SlopeUnits units = g.slopeUnits();
          (axis == 0 ? units.x : units.y) = choice;
          g.SetSlopeUnits(units);
        });
      });
    }
  }
  cursor->addSeparator();
  for (Command c : {Command::AddAnnotation, Command::RemoveAnnotation, Command::RemoveAllAnnotations,
                    Command::MoveAnnotation}) {
    cursor->addAction(actions_[c]);
  }

  QMenu* window = menuBar()->addMenu("&Window");
  window->addAction("&Cascade", this, &CMainFrame::CascadeGraphWindows);
  window->addAction("&Tile", this, &CMainFrame::TileGraphWindows);

  QMenu* help = menuBar()->addMenu("&Help");
  help->addAction(actions_[Command::StopCodeHelp]);
  aboutAction_ = actions_[Command::About];
  help->addAction(aboutAction_);
  // The About entry names the application whenever a menu opens.
  for (QMenu* m : menuBar()->findChildren<QMenu*>()) {
    connect(m, &QMenu::aboutToShow, this, [this] {
      aboutAction_->setText("&About " + QString::fromStdString(ctx_.settings.applicationName));
    });
  }
}

// Every toolbar button gets at least 40 by 40 pixels and passes through eventFilter, where tool
// tips can be suppressed.
void CMainFrame::BuildToolBar() {
  toolBar_ = addToolBar("Toolbar");
  toolBar_->setObjectName("Toolbar");
  toolBar_->setIconSize(QSize(32, 32));
  for (Command c : {Command::NewTest, Command::OpenTest, Command::EditTest, Command::DataFile, Command::RunTest, Command::StopTest, Command::Advance,
                    Command::NewGraph, Command::PauseGraphUpdates, Command::BigDisplay}) {
    toolBar_->addAction(actions_[c]);
    if (QWidget* w = toolBar_->widgetForAction(actions_[c])) {
      w->setMinimumSize(40, 40);
      w->installEventFilter(this);
    }
  }
}

// The control bar docks left; of the five extra bars, slot 1 docks right and the others at the
// bottom, and all of them start floating. The saved show flags are only read here; the bars are
// not shown.
void CMainFrame::BuildBars() {
  chamberBar_ = new CChamberControlButtons(this);
  addDockWidget(Qt::LeftDockWidgetArea, chamberBar_);
  chamberBar_->SetToolTipsEnabled(toolTips_);
  connect(chamberBar_, &CChamberControlButtons::runClicked, this, &CMainFrame::OnRunTest);
  connect(chamberBar_, &CChamberControlButtons::stopClicked, this, &CMainFrame::OnStopTest);
  connect(chamberBar_, &CChamberControlButtons::advanceClicked, this, &CMainFrame::OnAdvance);
  connect(chamberBar_, &CChamberControlButtons::resetDataClicked, this, &CMainFrame::OnResetData);
  connect(chamberBar_, &CChamberControlButtons::manualEditClicked, this, &CMainFrame::OnManualEdit);
  chamberBar_->manualEditButton()->setEnabled(static_cast<bool>(windows_.manualEdit));

  repShockBar_ = new CRepShockControlButtons(this);
  extraTempsBar_ = new CExtraTemps(this);
  // The accelerometer bars are numbered 1 to 3 but stored in slots 0 to 2.
  for (int n = 1; n <= 3; ++n) extraAccelsBars_[static_cast<std::size_t>(n - 1)] = new CExtraAccels(n, this);
  extraBars_ = {repShockBar_, extraTempsBar_, extraAccelsBars_[0], extraAccelsBars_[1], extraAccelsBars_[2]};
  connect(repShockBar_, &CRepShockControlButtons::ioCheckClicked, this, &CMainFrame::OnIOCheck);
  for (int i = 0; i < 5; ++i) {
    QDockWidget* bar = extraBars_[static_cast<std::size_t>(i)];
    addDockWidget(i == 1 ? Qt::RightDockWidgetArea : Qt::BottomDockWidgetArea, bar);
    bar->setFloating(true);
  }
  PlaceFloatingBars();
  const platform::IniFile ini = config::ChamberIni(ctx_.folders);
  controlButtonsFlag_ = ini.GetInt("System Parameters", "ControlButtons", 1) != 0;
  for (int i = 0; i < 5; ++i) extraFlags_[i] = ini.GetInt("System Parameters", kExtraFlagKeys[i], 0) != 0;
}

// With a screen whose right edge is 1279 and bars 400 wide, the bars go at x = 50, 460, 870, and
// the fourth wraps to x = 50 one row lower.
void CMainFrame::PlaceFloatingBars() {
  // Side by side from (50, 50) rather than all on that point: showing two bars never
  // hides one under the other. A saved layout, restored later, wins.
  const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                        : QRect(0, 0, 1280, 800);
  QPoint at(50, 50);
  int rowHeight = 0;
  for (QDockWidget* bar : extraBars_) {
    const QSize size = bar->sizeHint();
    // The at.x() > 50 test puts the first bar of each row in place even when it is wider than the
    // screen, so the loop never wraps forever.
    if (at.x() > 50 && at.x() + size.width() > screen.right()) {
      at = QPoint(50, at.y() + rowHeight + 10);
      rowHeight = 0;
    }
    bar->move(at);
    at.rx() += size.width() + 10;
    rowHeight = std::max(rowHeight, size.height());
  }
}

void CMainFrame::BuildStatusBar() {
  statusBar()->showMessage("Ready");
  levelPane_ = new SecurityLevelPane(statusBar());
  statusBar()->addPermanentWidget(levelPane_);
  if (ctx_.security) FollowSecurityLevel(*ctx_.security, levelPane_);
  testKindPane_ = new QLabel("Chamber", statusBar());
  testKindPane_->setFrameShape(QFrame::StyledPanel);
  statusBar()->addPermanentWidget(testKindPane_);
  filePane_ = new QLabel(statusBar());
  filePane_->setFrameShape(QFrame::StyledPanel);
  // The file pane is at least as wide as 54 blanks in its font.
  filePane_->setMinimumWidth(filePane_->fontMetrics().horizontalAdvance(QString(54, ' ')));
  statusBar()->addPermanentWidget(filePane_);
  commPane_ = new QLabel(statusBar());
  commPane_->setFrameShape(QFrame::StyledPanel);
  statusBar()->addPermanentWidget(commPane_);
  savePane_ = new QLabel(statusBar());
  savePane_->setFrameShape(QFrame::StyledPanel);
  savePane_->hide();   // shown from the first failed save on
  statusBar()->addPermanentWidget(savePane_);
}

// Starts the main cycle; on failure it tells the user and returns false, and the caller decides
// what follows.
bool CMainFrame::StartMainTimer() {
  ConnectOscivane();
  // The period's count is passed as milliseconds.
  timer_.start(static_cast<int>(station::MainCycle::kPeriod.count()));
  if (!timer_.isActive()) {
    ctx_.prompt->Show("I noticed a problem starting the timer for this window", "Error", platform::Buttons::Ok,
                      platform::Icon::None, true);
    return false;
  }
  return true;
}

// The station ticks on every cycle; graphs refresh only while a document and an engine are open.
void CMainFrame::OnTimer() {
  station_->Tick();
  if (document() && engine()) {
    graphMs_ += station_->lastElapsedMs();
    // With graphUpdateMs_ = 1000, 1050 accumulated ms refresh once and keep 50; a jump to 2500
    // leaves 1500, which is reset to 0, so one tick never brings more than one refresh or a
    // backlog.
    if (graphMs_ >= graphUpdateMs_) {
      graphMs_ = graphMs_ - graphUpdateMs_;
      if (graphMs_ < 0 || graphMs_ >= graphUpdateMs_) graphMs_ = 0;
      RefreshGraphs();
    }
  }
  RefreshWindows();
}

// Brings bars, display, commands and status panes in line with the station once per cycle.
void CMainFrame::RefreshWindows() {
  controllers::CSerialController* drv = driver();
  // Without a driver the bar is told humidity is present and vibration is not.
  const bool humidity = drv ? drv->hasHumidity.load() != 0 : true;
  const bool vibration = drv ? drv->hasVibration.load() != 0 : false;
  if (chamberBar_->isVisible()) chamberBar_->Refresh(document(), engine(), ctx_.settings.units, humidity, vibration);
  if (bigDisplay_ && document()) bigDisplay_->Refresh(*document(), engine(), ctx_.settings.units);
  RefreshMeasurementBars();
  actions_[Command::BigDisplay]->setChecked(bigDisplay_ != nullptr);
  // The toolbar and menu act only when they can, as the bar's buttons do.
  const bool running = engine() && engine()->IsRunning();
  actions_[Command::RunTest]->setEnabled(engine() && !running);
  actions_[Command::StopTest]->setEnabled(running);
  actions_[Command::Advance]->setEnabled(running);
  if (drv) {
    const controllers::CommState comm = controllers::ReadCommState(*drv);
    const QString text = QString::fromStdString(controllers::CommStateText(comm));
    const QString style = controllers::IsProblem(comm) ? "background:#c62828;color:white;" : QString();
    // Text and style are set only when they differ, so an unchanged state causes no repaint.
    if (commPane_->text() != text) commPane_->setText(text);
    if (commPane_->styleSheet() != style) commPane_->setStyleSheet(style);
    chamberBar_->ShowCommunication(text, controllers::IsProblem(comm));
  }
  // The failed-save pane appears from the first failure and hides again when the count is zero or
  // no engine is open.
  if (const int failed = engine() ? engine()->failedSaves() : 0; failed > 0) {
    savePane_->setText(QString("Failed saves: %1").arg(failed));
    savePane_->setToolTip(QString::fromStdString(engine()->lastSaveError()));
    savePane_->show();
  } else {
    savePane_->hide();
  }
  // The Oscivane link is built in the constructor, so it exists on every cycle.
  actions_[Command::SwitchToOscivane]->setEnabled(oscivane_->IsRunning());
}

// graphsRefreshed is emitted even when there is no refreshGraph callback.
void CMainFrame::RefreshGraphs() {
  if (windows_.refreshGraph) {
    // Archived files do not change: only the live test's graphs follow the clock.
    for (QMdiSubWindow* w : mdi_->subWindowList()) {
      // Sub-windows marked with kImportedData are skipped.
      if (!w->property(kImportedData).toBool()) windows_.refreshGraph(w->widget());
    }
  }
  emit graphsRefreshed();
}

// Writes "1" or "0", which BuildBars reads back with GetInt on the next start.
void CMainFrame::SaveBarFlags() {
  const platform::IniFile ini = config::ChamberIni(ctx_.folders);
  ini.WriteString("System Parameters", "ToolTips", toolTips_ ? "1" : "0");
  ini.WriteString("System Parameters", "ControlButtons", chamberBar_->isHidden() ? "0" : "1");
  for (int i = 0; i < 5; ++i) {
    ini.WriteString("System Parameters", kExtraFlagKeys[i], extraBars_[static_cast<std::size_t>(i)]->isHidden() ? "0" : "1");
  }
}

// The station can veto first, then the profile editor; only after both agree is anything saved or
// closed.
void CMainFrame::closeEvent(QCloseEvent* event) {
  if (!station_->MayClose()) {
    event->ignore();
    return;
  }
  // The editor's question comes first: what is typed there is never dropped unasked.
  if (profileEditor_ && !CloseProfileEditorAsking()) {
    event->ignore();
    return;
  }
  // Stopped first so no cycle runs while the layout and placement are written.
  timer_.stop();
  QSettings user(ctx_.userSettingsFile, QSettings::IniFormat);
  user.setValue(kBarLayoutName, saveState());
  const QPoint p = chamberBar_->pos();
  // The inverse of the constructor's decoding: x = -20 becomes EC FF FF FF through the unsigned
  // cast.
  std::vector<std::uint8_t> pos;
  for (std::int32_t v : {static_cast<std::int32_t>(p.x()), static_cast<std::int32_t>(p.y())}) {
    for (int b = 0; b < 4; ++b) pos.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * b)));
  }
  ctx_.machine->SetBinary("Toolbars", "Chamber", pos);
  SaveBarFlags();
  SaveWindowPlacement();
  SaveGraphLayout();
  CloseBigDisplay();
  ClosePidWindow();
  event->accept();
}

// While maximized or minimized the normal geometry is taken, so a restore brings back the normal
// size; right is left plus width, so left 100 and width 800 give 900.
config::WindowRect CMainFrame::NormalRect() const {
  const QRect r = isMaximized() || isMinimized() ? normalGeometry() : geometry();
  return config::WindowRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// Width and height are right - left and bottom - top, matching NormalRect.
void CMainFrame::ApplyPlacement(const config::WindowPlacement& placement) {
  const config::WindowRect& r = placement.normal;
  setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
  // Only the maximized state is restored; every other show state opens as a normal window.
  if (placement.showState == config::kShowMaximized) setWindowState(windowState() | Qt::WindowMaximized);
}

// Stored under an empty section name as WindowPlacement.
void CMainFrame::SaveWindowPlacement() const {
  const auto bytes = config::EncodeWindowPlacement(NormalRect(), isMaximized());
  ctx_.machine->SetBinary("", "WindowPlacement", bytes);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  // Returning true swallows the tool tip for every watched object: the toolbar buttons and the
  // graph viewport.
  if (event->type() == QEvent::ToolTip && !toolTips_) return true;
  // The graph area settles its size after the first windows were stacked in it (the
  // bars dock, the window is fitted to the screen): windows nobody moved since follow.
  if (watched == mdi_->viewport() && event->type() == QEvent::Resize && StackedAsLeft()) StackGraphWindows();
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace kelvora::ui
