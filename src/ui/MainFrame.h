#pragma once
// The main window: menus, toolbar, status bar, the docked chamber control bar and the
// hidden measurement bars, the graph windows as MDI children, the big display, the
// 100 ms main timer, and the rules for opening a chamber test and for closing.
// It owns the running chamber (ChamberStation: driver, chamber test, main cycle) for the
// life of the program, ticks it and observes it; the logic lives in the core.
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chamber/DataFileSteps.h"
#include "config/Settings.h"
#include "config/WindowPlacement.h"
#include "daq/MeasurementUpdate.h"
#include "output/CreateReport.h"
#include "station/ChamberStation.h"
#include "ui/chart/ChartPictures.h"
#include "ui/config/ConfigSheetLink.h"
#include "ui/graphs/GraphSettings.h"

class QAction;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

namespace kelvora::security { class Security; }
namespace kelvora::automation { class OscivaneLink; }
namespace kelvora::chamber { class CChamberDoc; class RunEngine; }
namespace kelvora::controllers { class CSerialController; }
namespace kelvora::platform { class Clock; class Dispatcher; class MachineStore; class Prompt; }

namespace kelvora::ui {

class CChamberBigDisplay;
class ChartErrorReport;
class CColdJunctionValues;
class CExtraAccels;
class CExtraTemps;
class CIOCheck;
class CNoticeMessage;
class CRepShockControlButtons;
struct MeasurementDeviceState;
class OscivaneBus;
class CChamberGraph;
class CChamberPropertySheet;
class CControllerPid;
class CursorWindow;
class CChamberControlButtons;
class SecurityLevelPane;

// Everything the frame is built from; the pointers must outlive it.
struct FrameContext {
  config::Folders folders;
  config::GlobalSettings settings;
  const platform::MachineStore* machine = nullptr;
  platform::Prompt* prompt = nullptr;
  platform::Clock* clock = nullptr;
  platform::Dispatcher* dispatcher = nullptr;
  security::Security* security = nullptr;      // null: no "Security" menu
  QString userSettingsFile;                // recent files and bar layout
  unsigned randomSeed = 1;                 // the simulated chamber's random source
  output::ReportLauncher* reportLauncher = nullptr;   // null: the desktop's (xdg-open, lp)
};

// Commands of the frame that have a menu entry or a key.
enum class Command {
  OpenTest, SelectTestType, DataFile, Explorer, Exit,
  RunTest, StopTest, Advance, DiagnosticCounters, Parameters, ControllerPid,
  NewGraph, GraphSelection, GraphColors, GraphUpdateTime, PauseGraphUpdates,
  ControlButtons, ResetControlButtons, ToolTips, BigDisplay,
  ExtraTemps, ExtraAccels0, ExtraAccels1, ExtraAccels2, ExtraAccels3,
  ImportProfiles, ImportData, NewTest, EditTest, TestSchedule,
  OpenData, PrintGraph, PrintOptions, CopyGraph, ScreenPrint,
  DuplicateGraph, RefreshGraph, AutoscaleY, AutoscaleFull,
  CursorWindow, BaseCursor, NextCursor, PreviousCursor,
  CursorStandard, CursorDelta, CursorSlope, CursorMinimum, CursorMaximum, CursorMean, CursorDual, CursorRms,
  AddAnnotation, RemoveAnnotation, RemoveAllAnnotations, MoveAnnotation,
  About, StopCodeHelp, CreateReport, PrintReport,
  ExportText, ExportMat, SaveMetaFile, SaveBitmapFile, SavePngFile, PreviousData, NextData,
  SwitchToOscivane,   // command 32952: the vibration application's window forward
  RemoteInputs, ChannelLabels, SystemCalibration, TemperatureCalibration, AccelSensitivity, Units,
  SectionHeadPassword,
  IOCheck, ColdJunctionValues, DeviceNotice, ManualReset,   // the measurement device
};

// Factories for windows built elsewhere (graphs, dialogs); each may be left empty and
// its commands are then disabled.
struct FrameWindows {
  // A new graph window of the document with these settings; the frame puts it into the
  // MDI area.
  std::function<QWidget*(chamber::CChamberDoc&, const GraphSettings& settings, const GraphEnvironment& environment,
                         QWidget* parent)>
      newGraph;
  // Redraws one graph window made by newGraph.
  std::function<void(QWidget*)> refreshGraph;
  // New units or colours for a graph window made by newGraph; it redraws.
  std::function<void(QWidget*, const GraphEnvironment&)> setGraphEnvironment;
  // The graph selection window on a graph window made by newGraph; true when it changed
  // the graph's settings (the graph has redrawn).
  std::function<bool(QWidget* graph, QWidget* parent)> graphSelection;
  // The Graph Colors window: the colours chosen, or nullopt for Cancel.
  std::function<std::optional<config::GraphColors>(const config::GraphColors& current, QWidget* parent)> graphColors;
  // The document a graph window made by newGraph shows (null for any other widget).
  std::function<const chamber::CChamberDoc*(QWidget*)> graphDocument;
  // The picture of a graph window made by newGraph at `size` in `format` (empty when it
  // cannot be drawn); the picture commands are disabled without it.
  std::function<std::vector<std::uint8_t>(QWidget*, QSize, PictureFormat)> graphPicture;
  // The settings of a graph window made by newGraph (nullopt for any other widget).
  std::function<std::optional<GraphSettings>(QWidget*)> graphSettings;
  // The configuration sheet opened on a page; what its pages apply reaches the frame
  // through the link. True when it changed the controller selection (the driver is
  // then re-created).
  std::function<bool(ConfigPageId page, const ConfigSheetLink& link, QWidget* parent)> configuration;
  // The manual edit of the set points, on the open test.
  std::function<void(chamber::RunEngine&, controllers::CSerialController*, QWidget* parent)> manualEdit;
  // The start-offset question: the offset in seconds, or nullopt for Cancel.
  std::function<std::optional<std::int64_t>(std::int64_t lastRunSeconds, QWidget* parent)> startOffset;
  // The pictures of a report's graph tags, drawn from the document.
  std::function<std::unique_ptr<output::ReportGraphPainter>(const chamber::CChamberDoc&)> reportGraphs;
};

class CMainFrame : public QMainWindow, private station::StationObserver {
  Q_OBJECT

 public:
  static constexpr int kTestKindChamber = 7;
  static constexpr int kRecentFiles = 10;
  static constexpr int kPausedGraphMs = 1000000000;
  // Marks the graph windows of imported old data: they show a document of their own.
  static constexpr const char* kImportedData = "kelvoraImportedData";

  explicit CMainFrame(FrameContext context, FrameWindows windows = {}, QWidget* parent = nullptr);
  ~CMainFrame() override;

  // Closes the open chamber test and opens one (empty path: "Last Chamber Test").
  bool SelectTest(int testKind, std::string path);
  // Opens a profile or data file into the chamber test; the old test stays open when
  // the file cannot be read. The path is a copy: it may name the open test itself.
  bool OpenTestFile(std::string path, bool quiet);
  // The normal opening of a named file (command line, hand-over, dropped files).
  void OpenDocumentFile(const std::string& path);
  // The command line's files, after start-up: split and routed.
  void OpenCommandLineFiles(const std::string& commandLine);
  // A running instance receives a second start's command line.
  void HandOverReceived(const QString& text);

  bool StartMainTimer();
  // One tick of the main cycle (the main timer calls it every 100 ms).
  void OnTimer();

  // The computer is about to sleep: an open test stops with "Remote File Stop", saving
  // its data as every stop does.
  void OnSystemSuspend();
  // The computer woke up: the hardware is set up again from the stored settings.
  void OnSystemResume();

  void ToggleBigDisplay();
  void CloseBigDisplay();
  // The controller's PID table window; it goes whenever the driver is replaced.
  void TogglePidWindow();
  void ClosePidWindow();
  CControllerPid* pidWindow() const;

  // The open test's graph windows and big display, kept under the test kind x 100.
  void SaveGraphLayout();
  void RestoreGraphLayout();
  int graphLayoutNumber() const { return testKind_ * 100; }
  // Writes every [Graph Colors] key and redraws every graph window in the new colours.
  void ApplyGraphColors(const config::GraphColors& colors);
  const GraphEnvironment& graphEnvironment() const { return graphEnvironment_; }
  // The graph windows one above the other over the whole graph area.
  void StackGraphWindows();
  // The windows are still where StackGraphWindows put them (none moved, added or closed).
  bool StackedAsLeft() const;
  CChamberBigDisplay* bigDisplay() const;
  // The profile editor ("New Test", "Edit Test"); null when it is not open.
  CChamberPropertySheet* profileEditor() const;

  QAction* command(Command c) const;
  // The link to the vibration application (editions 3 and 4 use it).
  automation::OscivaneLink& oscivaneLink() const { return *oscivane_; }
  station::ChamberStation& station() const { return *station_; }
  chamber::CChamberDoc* document() const { return station_->document(); }
  chamber::RunEngine* engine() const { return station_->engine(); }
  controllers::CSerialController* driver() const { return station_->driver(); }
  CChamberControlButtons* chamberBar() const { return chamberBar_; }
  QDockWidget* extraBar(int index) const { return extraBars_.at(static_cast<std::size_t>(index)); }
  CRepShockControlButtons* repShockBar() const { return repShockBar_; }
  CExtraTemps* extraTempsBar() const { return extraTempsBar_; }
  // `bar` 1..3: "Accels 5-8", "Accels 9-12", "Accels 13-16".
  CExtraAccels* extraAccelsBar(int bar) const { return extraAccelsBars_.at(static_cast<std::size_t>(bar - 1)); }

  // The measurement device's windows (MainFrameMeasurement.cpp). The I/O check window
  // over `parent` (null: the frame's own, one at a time).
  CIOCheck* OpenIOCheck(QWidget* parent = nullptr);
  CIOCheck* ioCheckWindow() const;
  CColdJunctionValues* coldJunctionWindow() const;
  // The non-modal notice of an I/O error or time-out of `kind`; closing it lets the
  // next error of that kind be told again.
  void ShowMeasurementNotice(daq::IoKind kind, const std::string& text);
  CNoticeMessage* measurementNotice(daq::IoKind kind) const;
  MeasurementDeviceState measurementState() const;
  QMdiArea* mdiArea() const { return mdi_; }
  QStringList recentFiles() const { return recent_; }
  int graphUpdateMs() const { return graphUpdateMs_; }
  QString filePaneText() const;

  // Opens a data file (".qcd") as a document of its own in new graph windows, marked as
  // archived data; the open test goes on untouched. False, with a message unless quiet,
  // when the file cannot be read.
  bool OpenDataDocument(const std::string& path, bool quiet = false);
  // The graph window in front (also while another window has the focus), or null.
  CChamberGraph* activeGraph() const;
  CursorWindow* cursorWindow() const;
  // Graph windows fill the graph area: one above the other up to three, else a grid.
  void TileGraphWindows();
  void CascadeGraphWindows();

  // Imports an old data file into a document of its own and shows it in a new graph
  // window, which owns that document; the open test is left as it is. False, with no
  // window, when the file could not be imported.
  bool ImportOldChamberData(const std::string& path);
  QString testKindPaneText() const;

  // The exports of the active document (the active graph window's, else the open
  // test's), to `path` chosen beforehand or through the Save As dialog when empty.
  bool ExportText(const std::string& path = {});
  bool ExportMat(const std::string& path = {});
  // The active graph window's picture; `filterIndex` as the dialog's filters count
  // (1 WMF, 2 EMF, 3 BMP, 4 PNG, 5 SVG, 6 PDF). `graph` null: the active graph window.
  bool SaveGraphPicture(int filterIndex, const std::string& path = {}, QWidget* graph = nullptr);
  bool CopyGraph(QWidget* graph = nullptr);
  // A graph window's context menu: its picture commands and Copy Graph.
  QMenu* NewGraphContextMenu(QWidget* graph);
  // Next Data (+1) and Previous Data (-1), for a test opened from a data file.
  void StepDataFile(int direction);
  const std::string& dataFilePath() const { return dataFilePath_; }

  // The normal-position rectangle and state, written as "WindowPlacement" at exit.
  config::WindowRect NormalRect() const;
  void ApplyPlacement(const config::WindowPlacement& placement);

  // A report of the open test from a template (empty names: asked for); without a test
  // "Can't create report: Document not found." and nothing is written.
  output::ReportOutcome MakeReport(output::ReportMode mode, const std::string& templateName = {},
                                   const std::string& outputName = {});
  // What the report tags and the status line read.
  output::ReportSource reportSource() const;
  void SaveWindowPlacement() const;

 signals:
  void graphsRefreshed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildActions();
  void BuildMenus();
  void BuildToolBar();
  void BuildBars();
  void BuildStatusBar();
  void PlaceFloatingBars();
  // station::StationObserver
  void TestClosing() override;
  void TestOpened() override;
  void DriverReplacing() override;
  void CloseTestGraphWindows();
  void ShowBarsByFlags();
  void HideControlBars();
  void AddRecentFile(const std::string& path);
  void RemoveRecentFile(const QString& path);
  void RebuildRecentMenu();
  void RefreshWindows();
  void RefreshGraphs();
  void SaveBarFlags();
  void BuildMeasurementActions();
  void RefreshMeasurementBars();
  void CloseMeasurementWindows();
  void OnIOCheck() { OpenIOCheck(); }
  void OnColdJunctionValues();
  void OnDeviceNotice();
  void OnManualReset();
  void LinkMeasurementDevice(ConfigSheetLink& link);
  QString NoticeCaption() const;
  std::string LastChamberTest() const;

  // Commands.
  void OnOpenTest();
  void OnExit() { close(); }
  void OnSelectTestType();
  void OnRunTest();
  void OnStopTest();
  void OnAdvance();
  void OnResetData();
  void OnManualEdit();
  void OnDataFile();
  void OnExplorer();
  void OnDiagnosticCounters();
  void OnTestSchedule();
  // The configuration sheet on a page, and what its pages publish.
  void BuildConfigurationActions();
  void OnConfiguration(ConfigPageId page);
  ConfigSheetLink ConfigurationLink();
  void ApplyUnitChange(const config::UnitChoices& choices, const config::UnitFactors& factors);
  void ApplyChannelLabels(const chamber::ChannelLabels& labels);
  // Every document of its own (archived or imported data) a graph window shows.
  std::vector<chamber::CChamberDoc*> DataDocuments() const;
  void OnNewGraph();
  void OnNewGraphOfKind(int kind);
  QMdiSubWindow* OpenGraphWindow(chamber::CChamberDoc& doc, const GraphSettings& settings, const QString& fileText);
  // A further window on the document of `like` (the live test or an archived file).
  QMdiSubWindow* OpenGraphWindowLike(QMdiSubWindow* like, const GraphSettings& settings);
  QRect NewGraphGeometry() const;
  void BuildGraphActions();
  void OnOpenData();
  void OnPrintGraph();
  void OnPrintOptions();
  void OnCopyGraph();
  void OnScreenPrint();
  void OnDuplicateGraph();
  void OnToggleCursorWindow();
  void OnAbout();
  void OnStopCodeHelp();
  void UpdateGraphCommands();
  // Runs `fn` on the active graph window, if there is one.
  void OnActiveGraph(const std::function<void(CChamberGraph&)>& fn);
  void OpenDefaultGraphs();
  void OpenBigDisplay();
  void PlaceBigDisplay(const config::WindowPlacement& placement);
  void PlaceBigDisplayFirstTime();
  void OnImportProfiles();
  void OnImportData();
  void OnGraphUpdateTime();
  void OnGraphColors();
  void OnGraphSelection();
  void OnPauseGraphUpdates();
  void OnControlButtons();
  void OnResetControlButtons();
  void OnToolTips();
  void OnExtraBar(int index);
  // The graph window that is active, or the first one; null when there is none.
  QWidget* ActiveGraph() const;
  const chamber::CChamberDoc* ExportDocument() const;
  std::string ExportFolder(const chamber::CChamberDoc& doc) const;
  std::string ChooseExportFile(const chamber::CChamberDoc& doc, const char* title, const char* filter,
                               const char* extension);
  void AddGraphContextMenu(QWidget* graph);
  void OnExportText() { ExportText(); }
  void OnExportMat() { ExportMat(); }
  void OnSaveMetaFile() { SaveGraphPicture(kPictureFilterWmf); }
  void OnSaveBitmapFile() { SaveGraphPicture(kPictureFilterBmp); }
  void OnSavePngFile() { SaveGraphPicture(kPictureFilterPng); }
  void OnPreviousData() { StepDataFile(-1); }
  void OnNextData() { StepDataFile(+1); }
  void OnNewTest();
  void OnEditTest();
  void OpenProfileEditor(bool newTest);
  void CloseProfileEditor();
  bool CloseProfileEditorAsking();
  // The edited profile becomes the test's: a new test gets a document of its own.
  void KeepEditedProfile(const chamber::CChamberDoc& edited, bool newTest);
  void StopForChangedParameters();
  // MainFrameOscivane.cpp
  void BuildOscivaneLink();
  void ConnectOscivane();
  void PushGraphEnvironment();
  void OnCreateReport();
  void OnPrintReport();

  FrameContext ctx_;
  FrameWindows windows_;
  QMdiArea* mdi_ = nullptr;
  CChamberControlButtons* chamberBar_ = nullptr;
  // RepShock, Temps 3-16, Accels 5-8, Accels 9-12, Accels 13-16.
  std::array<QDockWidget*, 5> extraBars_{};
  CRepShockControlButtons* repShockBar_ = nullptr;
  CExtraTemps* extraTempsBar_ = nullptr;
  std::array<CExtraAccels*, 3> extraAccelsBars_{};
  QPointer<CIOCheck> ioCheck_;
  QPointer<CColdJunctionValues> coldJunction_;
  std::array<QPointer<CNoticeMessage>, daq::kIoKinds> ioNotices_;
  // ExtraAccels0, ExtraTemps, ExtraAccels1..3, as last set.
  std::array<bool, 5> extraFlags_{};
  bool controlButtonsFlag_ = true;
  bool barsShownOnce_ = false;
  bool toolTips_ = true;
  QToolBar* toolBar_ = nullptr;
  QMenu* fileMenu_ = nullptr;
  QMenu* recentMenu_ = nullptr;
  QAction* aboutAction_ = nullptr;
  std::map<Command, QAction*> actions_;
  std::unique_ptr<OscivaneBus> oscivaneBus_;
  std::unique_ptr<automation::OscivaneLink> oscivane_;
  SecurityLevelPane* levelPane_ = nullptr;
  QLabel* testKindPane_ = nullptr;
  QLabel* filePane_ = nullptr;
  QLabel* savePane_ = nullptr;     // the count of failed data-file saves
  QLabel* commPane_ = nullptr;     // the controller's communication state
  QStringList recent_;
  std::unique_ptr<output::ReportLauncher> ownLauncher_;

  std::unique_ptr<station::ChamberStation> station_;
  // SelectTest restores the graph layout itself, after the bars are shown.
  bool selectingTest_ = false;
  QTimer timer_;
  QPointer<CChamberBigDisplay> bigDisplay_;
  QPointer<CControllerPid> pidWindow_;
  QPointer<CursorWindow> cursorWindow_;
  // The graph windows as StackGraphWindows last placed them.
  std::vector<std::pair<QPointer<QMdiSubWindow>, QRect>> stacked_;
  QPointer<CChamberPropertySheet> profileEditor_;
  int testKind_ = kTestKindChamber;
  GraphEnvironment graphEnvironment_;
  std::unique_ptr<ChartErrorReport> chartErrors_;   // the graphs' engine errors, each shown once
  int graphUpdateMs_ = 1000;
  int savedGraphUpdateMs_ = 1000;
  bool graphsPaused_ = false;
  int graphMs_ = 0;
  // The data file the open test was read from (empty for a profile), and the stepping
  // through its folder.
  std::string dataFilePath_;
  chamber::DataFileSteps dataSteps_;
  bool steppingData_ = false;
};

}  // namespace kelvora::ui
