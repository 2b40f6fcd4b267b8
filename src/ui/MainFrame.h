#pragma once
// The main window: menus, toolbar, status bar, the docked chamber control bar and the
// hidden measurement bars, the graph windows as MDI children, the big display, the
// 100 ms main timer, and the rules for opening a chamber test and for closing.
// It owns the controller driver and the chamber test (document and run engine) for the
// life of the program; the logic of both lives in the core.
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

#include "app/MainCycle.h"
#include "app/ScheduleFlags.h"
#include "app/Settings.h"
#include "app/WindowPlacement.h"
#include "daq/CalibrationPublisher.h"
#include "ui/config/ConfigSheetLink.h"
#include "ui/graphs/GraphSettings.h"

class QAction;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

namespace kelvora::app { class Security; class StatusSender; }
namespace kelvora::chamber { class CChamberDoc; class DewPointRules; class LimitCheck; class RunEngine; }
namespace kelvora::controllers { class CSerialController; class DriverHost; }
namespace kelvora::platform { class Clock; class Dispatcher; class MachineStore; class Prompt; }

namespace kelvora::ui {

class CChamberBigDisplay;
class CControllerPid;
class CChamberControlButtons;
class SecurityLevelPane;

// Everything the frame is built from; the pointers must outlive it.
struct FrameContext {
  app::Folders folders;
  app::GlobalSettings settings;
  const platform::MachineStore* machine = nullptr;
  platform::Prompt* prompt = nullptr;
  platform::Clock* clock = nullptr;
  platform::Dispatcher* dispatcher = nullptr;
  app::Security* security = nullptr;      // null: no "Security" menu
  QString userSettingsFile;                // recent files and bar layout
  unsigned randomSeed = 1;                 // the simulated chamber's random source
};

// Commands of the frame that have a menu entry or a key.
enum class Command {
  OpenTest, SelectTestType, DataFile, Explorer, Exit,
  RunTest, StopTest, Advance, DiagnosticCounters, Parameters, ControllerPid,
  NewGraph, GraphSelection, GraphColors, GraphUpdateTime, PauseGraphUpdates,
  ControlButtons, ResetControlButtons, ToolTips, BigDisplay,
  ExtraTemps, ExtraAccels0, ExtraAccels1, ExtraAccels2, ExtraAccels3,
  ImportProfiles, ImportData,
  RemoteInputs, ChannelLabels, SystemCalibration, TemperatureCalibration, AccelSensitivity, Units,
  SectionHeadPassword,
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
  std::function<std::optional<app::GraphColors>(const app::GraphColors& current, QWidget* parent)> graphColors;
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
};

class CMainFrame : public QMainWindow {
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
  // The poll-done notification of the driver (on the user-interface thread).
  void OnControllerPoll();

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
  void ApplyGraphColors(const app::GraphColors& colors);
  const GraphEnvironment& graphEnvironment() const { return graphEnvironment_; }
  // The graph windows one above the other over the whole graph area.
  void StackGraphWindows();
  CChamberBigDisplay* bigDisplay() const;
  // The measurement code subscribes here for the calibration in force.
  daq::CalibrationPublisher& calibrationPublisher() { return calibration_; }

  QAction* command(Command c) const;
  chamber::CChamberDoc* document() const { return doc_.get(); }
  chamber::RunEngine* engine() const { return engine_.get(); }
  controllers::CSerialController* driver() const;
  CChamberControlButtons* chamberBar() const { return chamberBar_; }
  QDockWidget* extraBar(int index) const { return extraBars_.at(static_cast<std::size_t>(index)); }
  QMdiArea* mdiArea() const { return mdi_; }
  QStringList recentFiles() const { return recent_; }
  int graphUpdateMs() const { return graphUpdateMs_; }
  QString filePaneText() const;

  // Imports an old data file into a document of its own and shows it in a new graph
  // window, which owns that document; the open test is left as it is. False, with no
  // window, when the file could not be imported.
  bool ImportOldChamberData(const std::string& path);
  QString testKindPaneText() const;

  // The normal-position rectangle and state, written as "WindowPlacement" at exit.
  app::WindowRect NormalRect() const;
  void ApplyPlacement(const app::WindowPlacement& placement);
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
  void CreateDriver();
  // Stops, deletes and creates the driver again from the stored selection; the open
  // test goes on with the new one.
  void RecreateDriver();
  std::unique_ptr<chamber::CChamberDoc> NewDocument();
  bool OpenChamberTest(const std::string& path);
  void InstallDocument(std::unique_ptr<chamber::CChamberDoc> doc);
  void CloseDocument();
  void CloseTestGraphWindows();
  void StopOpenTest();
  void ShowBarsByFlags();
  void HideControlBars();
  void AddRecentFile(const std::string& path);
  void RemoveRecentFile(const QString& path);
  void RebuildRecentMenu();
  void CheckDataFolder();
  void RefreshWindows();
  void RefreshGraphs();
  void SaveBarFlags();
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
  // The configuration sheet on a page, and what its pages publish.
  void BuildConfigurationActions();
  void OnConfiguration(ConfigPageId page);
  ConfigSheetLink ConfigurationLink();
  void ApplyUnitChange(const app::UnitChoices& choices, const app::UnitFactors& factors);
  void ApplyChannelLabels(const chamber::ChannelLabels& labels);
  void ApplyCalibration(const app::Calibration& calibration, bool iepeChanged);
  // The live test's document and every document of imported data a graph window shows.
  std::vector<chamber::CChamberDoc*> OpenDocuments() const;
  void OnNewGraph();
  void OnNewGraphOfKind(int kind);
  QMdiSubWindow* OpenGraphWindow(chamber::CChamberDoc& doc, const GraphSettings& settings, const QString& fileText);
  void OpenDefaultGraphs();
  void OpenBigDisplay();
  void PlaceBigDisplay(const app::WindowPlacement& placement);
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

  FrameContext ctx_;
  FrameWindows windows_;
  daq::CalibrationPublisher calibration_{ctx_.settings.calibration};
  QMdiArea* mdi_ = nullptr;
  CChamberControlButtons* chamberBar_ = nullptr;
  // RepShock, Temps 3-16, Accels 5-8, Accels 9-12, Accels 13-16.
  std::array<QDockWidget*, 5> extraBars_{};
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
  SecurityLevelPane* levelPane_ = nullptr;
  QLabel* testKindPane_ = nullptr;
  QLabel* filePane_ = nullptr;
  QStringList recent_;

  std::unique_ptr<controllers::DriverHost> driverHost_;
  std::unique_ptr<chamber::CChamberDoc> doc_;
  std::unique_ptr<chamber::RunEngine> engine_;
  // The engine's limit check and dew-point rules, made for the open document.
  std::unique_ptr<chamber::LimitCheck> limits_;
  std::unique_ptr<chamber::DewPointRules> dewPoint_;
  app::ScheduleFlags schedule_;
  std::unique_ptr<app::MainCycle> cycle_;
  std::unique_ptr<app::StatusSender> statusSender_;
  std::string statusBuffer_;
  QTimer timer_;
  QPointer<CChamberBigDisplay> bigDisplay_;
  QPointer<CControllerPid> pidWindow_;
  int testKind_ = kTestKindChamber;
  GraphEnvironment graphEnvironment_;
  int graphUpdateMs_ = 1000;
  int savedGraphUpdateMs_ = 1000;
  bool graphsPaused_ = false;
  int graphMs_ = 0;
};

}  // namespace kelvora::ui
