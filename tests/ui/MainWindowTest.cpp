// The desktop program from start-up to close, offscreen, on the simulated chamber and a
// virtual clock: nothing here depends on how fast the machine is.
#include <gtest/gtest.h>

#include <QAction>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <atomic>
#include <thread>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QComboBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "FakeLoginManager.h"
#include "MainWindowFixture.h"
#include "QtTestApp.h"
#include "UiWait.h"
#include "chamber/ChamberDoc.h"
#include "chamber/RunEngine.h"
#include "chamber/StopCodes.h"
#include "config/Settings.h"
#include "config/WindowPlacement.h"
#include "controllers/SerialController.h"
#include "platform/Clock.h"
#include "platform/MachineStore.h"
#include "platform/Process.h"
#include "platform/Prompt.h"
#include "support/RecordingLauncher.h"
#include "support/TempFolder.h"
#include "ui/BigDisplay.h"
#include "ui/ChamberControlBar.h"
#include "ui/ControlApp.h"
#include "ui/MainFrame.h"
#include "ui/PowerEvents.h"
#include "ui/config/CConfigurationSheet.h"
#include "ui/define/CChamberDefineTable.h"
#include "ui/define/CChamberPropertySheet.h"
#include "ui/define/SegmentTableModel.h"
#include "ui/dialogs/CChamberGraphSelection.h"
#include "ui/dialogs/CControllerPid.h"
#include "ui/graphs/GraphLayout.h"
#include <QMenu>
#include <QMessageBox>
#include <QToolBar>
#include "ui/graphs/ChamberGraph.h"
#include "ui/graphs/CursorWindow.h"
#include "ui/graphs/GraphOutput.h"
#include <QClipboard>
#include <QFile>
#include <QDropEvent>
#include <QMimeData>
#include <QPrinter>
#include <QRadioButton>
#include <QProgressDialog>
#include <QUrl>

namespace kelvora::ui {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kCloseRefused =
    "Cannot close application while a test is running\nStop the test first, then exit the program.";


TEST_F(MainWindow, StartsWithAnEmptyMachineStoreOnTheSimulatedChamber) {
  Start();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->isVisible());
  ASSERT_NE(frame->document(), nullptr);
  ASSERT_NE(frame->driver(), nullptr);
  EXPECT_EQ(Ini().GetInt("Communication", "Controller Type", -1), 3);
  EXPECT_EQ(Ini().GetString("System Startup", "Last Test", ""), "7");
  // A fresh machine gets its default profile on disk, with a data folder that exists.
  const std::string profile = DataFolder() + "Profiles/Default.qcp";
  EXPECT_TRUE(fs::exists(profile));
  EXPECT_EQ(frame->document()->profilePath, profile);
  EXPECT_TRUE(fs::is_directory(frame->document()->dataFolder));
  EXPECT_EQ(frame->filePaneText(), "Default");
  EXPECT_EQ(frame->testKindPaneText(), "Chamber");
  EXPECT_TRUE(frame->recentFiles().contains(QString::fromStdString(profile)));
  // The chamber bar shows, the measurement bars stay hidden by their flags.
  EXPECT_TRUE(frame->chamberBar()->isVisible());
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(frame->extraBar(i)->isVisible()) << i;
  EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(MainWindow, AFileThatFailsToLoadLeavesThePreviousTestOpen) {
  Start();
  chamber::CChamberDoc* before = frame->document();
  const fs::path damaged = temp / "damaged.qcp";
  test::WriteBytes(damaged, "not a chamber file");
  EXPECT_FALSE(frame->OpenTestFile(damaged.string(), false));
  EXPECT_EQ(frame->document(), before);
  // The reader's own messages first, then the frame's.
  ASSERT_FALSE(prompt.messages.empty());
  EXPECT_EQ(prompt.messages.back().text, "Unable to open the specified file.\nPlease try another file name.");
  EXPECT_EQ(prompt.messages.back().caption, "File Message");

  prompt.messages.clear();
  EXPECT_FALSE(frame->OpenTestFile((temp / "notes.txt").string(), false));
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].text, "Invalid test profile name.\nPlease try another file name.");
  EXPECT_FALSE(frame->OpenTestFile((temp / "notes.txt").string(), true));   // quiet: no message
  EXPECT_EQ(prompt.messages.size(), 1u);
}

TEST_F(MainWindow, OpensAProfileRunsAndStopsOnTheSimulatedChamber) {
  Start();
  // A profile of its own, saved elsewhere and opened like the operator does.
  const std::string copy = (temp / "Warm.qcp").string();
  ASSERT_TRUE(frame->document()->SaveProfileFile(copy));
  ASSERT_TRUE(frame->OpenTestFile(copy, false));
  EXPECT_EQ(frame->filePaneText(), "Warm");
  EXPECT_EQ(frame->recentFiles().front(), QString::fromStdString(copy));

  frame->command(Command::RunTest)->trigger();
  ASSERT_TRUE(frame->engine()->IsRunning());
  // The chamber follows its set point: the engine sends one and the process value moves.
  const float startTemp = frame->document()->lastTemp[0];
  ASSERT_TRUE(TickUntil([&] {
    return frame->document()->recordCount >= 5 && !chamber::IsOff(frame->engine()->currentTempSP()) &&
           frame->document()->lastTemp[0] != startTemp;
  }));
  Ticks(60);   // "Starting" becomes "Running Test" 5 s after the start
  EXPECT_EQ(frame->chamberBar()->stopText().toStdString(), "Running Test");

  // Closing is refused while the test runs.
  EXPECT_FALSE(frame->close());
  EXPECT_TRUE(frame->isVisible());
  ASSERT_EQ(prompt.notices.size(), 1u);
  EXPECT_EQ(prompt.notices[0], kCloseRefused);

  frame->command(Command::StopTest)->trigger();
  EXPECT_FALSE(frame->engine()->IsRunning());
  EXPECT_EQ(frame->document()->stopText, "Stop Button Pressed");
  // The data file was saved at the end of the test, in the profile's data folder.
  bool found = false;
  for (const auto& entry : fs::directory_iterator(frame->document()->dataFolder)) {
    found = found || entry.path().extension() == ".qcd";
  }
  EXPECT_TRUE(found);

  // Now it closes, and leaves its bar flags and placement behind.
  EXPECT_TRUE(frame->close());
  EXPECT_EQ(Ini().GetString("System Parameters", "ControlButtons", ""), "1");
  EXPECT_EQ(Ini().GetString("System Parameters", "ExtraTemps", ""), "0");
  const auto placement = app->machine().GetBinary("", "WindowPlacement");
  ASSERT_TRUE(placement.has_value());
  EXPECT_TRUE(config::ParseWindowPlacement(*placement).has_value());
}

TEST_F(MainWindow, GraphWindowsRedrawOncePerGraphPeriodAndNotWhilePaused) {
  Ini().WriteString("Graph Time", "mS Update Time", "1000");
  Start();
  // A test never opened before shows temperature and humidity.
  ASSERT_EQ(frame->mdiArea()->subWindowList().size(), 2);
  auto* temperature = qobject_cast<CChamberGraph*>(frame->mdiArea()->subWindowList()[0]->widget());
  auto* humidity = qobject_cast<CChamberGraph*>(frame->mdiArea()->subWindowList()[1]->widget());
  ASSERT_NE(temperature, nullptr);
  ASSERT_NE(humidity, nullptr);
  EXPECT_EQ(temperature->settings().kind, kTemperatureGraph);
  EXPECT_EQ(humidity->settings().kind, kHumidityGraph);

  frame->command(Command::RunTest)->trigger();
  Ticks(1);    // the first tick of the cycle counts 1 ms
  const int before = temperature->redrawCount();
  Ticks(30);   // 3 s of ticks: three redraws, not thirty
  EXPECT_EQ(temperature->redrawCount() - before, 3);
  frame->command(Command::PauseGraphUpdates)->trigger();
  const int paused = temperature->redrawCount();
  Ticks(30);
  EXPECT_EQ(temperature->redrawCount(), paused);
  frame->command(Command::StopTest)->trigger();
}

TEST_F(MainWindow, AHandedOverCommandLineOpensItsProfile) {
  Start();
  fs::create_directories(temp / "with space");
  const std::string profile = (temp / "with space/Hot.qcp").string();
  ASSERT_TRUE(frame->document()->SaveProfileFile(profile));
  frame->HandOverReceived(QString::fromStdString("\"" + profile + "\""));
  EXPECT_EQ(frame->filePaneText(), "Hot");
  EXPECT_EQ(frame->recentFiles().front(), QString::fromStdString(profile));
}

TEST_F(MainWindow, ADiagnosticCountersMessageShowsTheControllerErrors) {
  Start();
  frame->command(Command::DiagnosticCounters)->trigger();
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].text, "Controller Errors: 0");
  EXPECT_EQ(prompt.messages[0].caption, "Diagnostic Counters");
}

TEST_F(MainWindow, ControlButtonsHideEveryBarAndShowOnlyTheFlaggedOnes) {
  Start();
  frame->command(Command::ExtraTemps)->trigger();
  EXPECT_TRUE(frame->extraBar(1)->isVisible());
  frame->command(Command::ControlButtons)->trigger();   // F2: hide
  EXPECT_FALSE(frame->chamberBar()->isVisible());
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(frame->extraBar(i)->isVisible()) << i;
  frame->command(Command::ControlButtons)->trigger();   // F2: show again
  EXPECT_TRUE(frame->chamberBar()->isVisible());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(frame->extraBar(i)->isVisible(), i == 1) << i;
}

TEST_F(MainWindow, PausingGraphUpdatesTwiceRestoresThePeriod) {
  Ini().WriteString("Graph Time", "mS Update Time", "2500");
  Start();
  EXPECT_EQ(frame->graphUpdateMs(), 2500);
  frame->command(Command::PauseGraphUpdates)->trigger();
  EXPECT_EQ(frame->graphUpdateMs(), CMainFrame::kPausedGraphMs);
  frame->command(Command::PauseGraphUpdates)->trigger();
  EXPECT_EQ(frame->graphUpdateMs(), 2500);
  // Run restores a paused period before it starts.
  frame->command(Command::PauseGraphUpdates)->trigger();
  frame->command(Command::RunTest)->trigger();
  EXPECT_EQ(frame->graphUpdateMs(), 2500);
  frame->command(Command::StopTest)->trigger();
}

TEST_F(MainWindow, TheBigDisplayKeepsItsTilesAcrossCloseAndReopen) {
  Start();
  frame->ToggleBigDisplay();
  ASSERT_NE(frame->bigDisplay(), nullptr);
  frame->bigDisplay()->SetTile(3, 11, kBigTemperature, kBigSetPoint);
  frame->ToggleBigDisplay();
  EXPECT_EQ(frame->bigDisplay(), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(app->machine().GetBinary("Graphs\\700", "ChamberBigDisplay").has_value());

  frame->ToggleBigDisplay();
  ASSERT_NE(frame->bigDisplay(), nullptr);
  EXPECT_EQ(frame->bigDisplay()->settings().channel[3], 11);
  EXPECT_EQ(frame->bigDisplay()->settings().kind[3], kBigSetPoint);
  Ticks(1);
  EXPECT_TRUE(frame->bigDisplay()->labelText(3).contains("Temp. SetPoint"));
}

TEST_F(MainWindow, GraphWindowsAndTheBigDisplayComeBackWithTheirTest) {
  Start();
  frame->command(Command::NewGraph)->trigger();   // a third: vibration
  auto windows = frame->mdiArea()->subWindowList();
  ASSERT_EQ(windows.size(), 3);
  windows[1]->close();                             // humidity goes
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* vibration = qobject_cast<CChamberGraph*>(windows[2]->widget());
  ASSERT_NE(vibration, nullptr);
  GraphSettings changed = vibration->settings();
  changed.logY = true;
  changed.channels[2] = false;
  changed.yMinimum = 0.01;
  changed.yMaximum = 20.0;
  changed.legend[1] = "Shaker table";
  vibration->SetSettings(changed);
  windows[2]->setGeometry(30, 40, 500, 300);
  frame->ToggleBigDisplay();
  frame->bigDisplay()->move(100, 120);

  // Next start: the same windows, settings and places.
  ASSERT_TRUE(frame->close());
  clock.Release();
  app.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Start();
  windows = frame->mdiArea()->subWindowList();
  ASSERT_EQ(windows.size(), 2);
  auto* first = qobject_cast<CChamberGraph*>(windows[0]->widget());
  auto* second = qobject_cast<CChamberGraph*>(windows[1]->widget());
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->settings().kind, kTemperatureGraph);
  EXPECT_EQ(second->settings().kind, kVibrationGraph);
  EXPECT_TRUE(second->settings().logY);
  EXPECT_FALSE(second->settings().channels[2]);
  EXPECT_TRUE(second->settings().channels[3]);
  EXPECT_DOUBLE_EQ(second->settings().yMaximum, 20.0);
  EXPECT_EQ(second->settings().legend[1], "Shaker table");
  EXPECT_EQ(windows[1]->geometry(), QRect(30, 40, 500, 300));
  EXPECT_EQ(windows[1]->windowTitle(), "Default - Vibration");
  ASSERT_NE(frame->bigDisplay(), nullptr);
  EXPECT_EQ(frame->bigDisplay()->pos(), QPoint(100, 120));

  // Closed by the operator, the big display stays closed when the test reopens; the
  // graphs are rebuilt for the reopened document.
  frame->ToggleBigDisplay();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(frame->OpenTestFile(frame->document()->profilePath, false));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frame->bigDisplay(), nullptr);
  windows = frame->mdiArea()->subWindowList();
  ASSERT_EQ(windows.size(), 2);
  EXPECT_EQ(&qobject_cast<CChamberGraph*>(windows[1]->widget())->document(), frame->document());
  // Opened again, it comes back where it was closed.
  frame->ToggleBigDisplay();
  ASSERT_NE(frame->bigDisplay(), nullptr);
  EXPECT_EQ(frame->bigDisplay()->pos(), QPoint(100, 120));
}

TEST_F(MainWindow, SleepIsRefusedAndAForcedSleepStopsTheTestAndSavesFirst) {
  testing::FakeLoginManager login;
  ASSERT_TRUE(login.error().isEmpty()) << login.error().toStdString();
  powerBus = &login.programBus();
  Start();
  PowerEvents* power = app->powerEvents();
  ASSERT_NE(power, nullptr);
  ASSERT_TRUE(testing::RunEventsUntil([&] { return power->holdsBlockLock() && power->holdsDelayLock(); }));
  EXPECT_EQ(login.service().calls, (QStringList{"sleep/block", "sleep/delay"}));

  frame->command(Command::RunTest)->trigger();
  ASSERT_TRUE(TickUntil([&] { return frame->document()->recordCount >= 3; }));
  frame->driver()->errorCount = 5;   // marks the driver from before the sleep

  login.SendPrepareForSleep(true);
  ASSERT_TRUE(testing::RunEventsUntil([&] { return !frame->engine()->IsRunning(); }));
  EXPECT_EQ(frame->document()->stopText, "Remote File Stop");
  // The data file was saved before the lock that held the sleep back was let go, and
  // names the reason.
  ASSERT_TRUE(testing::RunEventsUntil([&] { return login.Released(1); }));
  EXPECT_FALSE(login.Released(0)) << "sleep requests are still refused";
  fs::path saved;
  for (const auto& entry : fs::directory_iterator(frame->document()->dataFolder)) {
    if (entry.path().extension() == ".qcd") saved = entry.path();
  }
  ASSERT_FALSE(saved.empty());
  chamber::ChamberDocContext context;
  context.prompt = &prompt;
  auto file = chamber::CreateChamberDoc(context);
  ASSERT_TRUE(file->OpenFile(saved.string(), false));
  EXPECT_EQ(file->stopText, "Remote File Stop");

  // Awake again: a new driver from the stored settings, and a new delaying lock. The
  // old driver's worker paces itself on the virtual clock, so time moves while it stops.
  bool relocked = false;
  WithTimeMoving([&] {
    login.SendPrepareForSleep(false);
    relocked =
        testing::RunEventsUntil([&] { return login.service().calls.size() == 3 && power->holdsDelayLock(); });
  });
  ASSERT_TRUE(relocked);
  EXPECT_EQ(login.service().calls.back(), "sleep/delay");
  ASSERT_NE(frame->driver(), nullptr);
  EXPECT_EQ(frame->driver()->errorCount.load(), 0);
  EXPECT_EQ(frame->engine()->driver(), frame->driver());
  const int before = frame->document()->recordCount;
  ASSERT_TRUE(TickUntil([&] { return frame->document()->recordCount > before + 2; }));
}

TEST_F(MainWindow, NewGraphColorsAreWrittenAndRedrawEveryGraph) {
  Start();
  auto* temperature = qobject_cast<CChamberGraph*>(frame->mdiArea()->subWindowList()[0]->widget());
  ASSERT_NE(temperature, nullptr);
  EXPECT_EQ(temperature->environment().colors.demandLine, 10);
  config::GraphColors colors = frame->graphEnvironment().colors;
  colors.demandLine = 12;
  const int before = temperature->redrawCount();
  frame->ApplyGraphColors(colors);
  EXPECT_EQ(temperature->environment().colors.demandLine, 12);
  EXPECT_GT(temperature->redrawCount(), before);
  EXPECT_EQ(Ini().GetString("Graph Colors", "Demand Line", ""), "12");
  EXPECT_EQ(Ini().GetString("Graph Colors", "Variable 1 Line", ""), "2");
  // A graph opened afterwards has them too.
  frame->command(Command::NewGraph)->trigger();
  auto* added = qobject_cast<CChamberGraph*>(frame->mdiArea()->subWindowList().back()->widget());
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->environment().colors.demandLine, 12);
}

// Works the configuration sheet that a command opens (it runs modal), then presses OK.
void OnConfigurationSheet(const std::function<void(CConfigurationSheet&)>& work) {
  auto* poll = new QTimer;
  QElapsedTimer waited;
  waited.start();
  QObject::connect(poll, &QTimer::timeout, [poll, work, waited] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* sheet = qobject_cast<CConfigurationSheet*>(w);
      if (sheet == nullptr || !sheet->isVisible()) continue;
      poll->stop();
      poll->deleteLater();
      work(*sheet);
      sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
      if (sheet->isVisible()) sheet->reject();
      return;
    }
    if (waited.elapsed() > 10000) poll->deleteLater();
  });
  poll->start(10);
}

TEST_F(MainWindow, AUnitChangeConvertsTheOpenTestAndItsGraphs) {
  Start();
  chamber::CChamberDoc* doc = frame->document();
  ASSERT_NE(doc, nullptr);
  const float before = doc->temperature[0];
  auto* graph = qobject_cast<CChamberGraph*>(frame->mdiArea()->subWindowList()[0]->widget());
  ASSERT_NE(graph, nullptr);
  const int redraws = graph->redrawCount();
  OnConfigurationSheet([](CConfigurationSheet& sheet) {
    EXPECT_EQ(sheet.currentPage(), sheet.page(ConfigPageId::Units));
    sheet.findChild<QButtonGroup*>(QString("units%1").arg(static_cast<int>(config::Quantity::Temperature)))
        ->button(1)->click();
  });
  WithTimeMoving([&] { frame->command(Command::Units)->trigger(); });
  EXPECT_EQ(Ini().Find("Units", "Temperature"), "1");
  EXPECT_NEAR(doc->temperature[0], before * 1.8f + 32.0f, 1e-3);
  EXPECT_EQ(doc->context().units.Name(config::Quantity::Temperature), "\xB0" "F");
  EXPECT_EQ(graph->environment().units.Name(config::Quantity::Temperature), "\xB0" "F");
  EXPECT_GT(graph->redrawCount(), redraws);
}

TEST_F(MainWindow, ANewBaudRateTakesEffectAtOnceAndLabelsReachTheTest) {
  // The fixed calibrate password lets the controller page through with security off.
  Ini().WriteString("Password", "Calibrate", "Kestrel");
  Start();
  ASSERT_NE(frame->driver(), nullptr);
  EXPECT_EQ(frame->driver()->baudRate.load(), 9600);
  OnConfigurationSheet([](CConfigurationSheet& sheet) {
    sheet.findChild<QComboBox*>("baudRate")->setEditText("19200");
    auto* label = sheet.findChild<QLineEdit*>("Temp1");
    label->setText("Oven");
    emit label->textEdited("Oven");
  });
  WithTimeMoving([&] { frame->command(Command::Parameters)->trigger(); });
  EXPECT_EQ(Ini().Find("Communication", "BaudRate"), "19200");
  ASSERT_NE(frame->driver(), nullptr);
  EXPECT_EQ(frame->driver()->baudRate.load(), 19200) << "the driver was made again on the new line";
  EXPECT_EQ(chamber::FixedText(frame->document()->tempLabels[0]), "Oven");
}

TEST_F(MainWindow, ThePidWindowToggledReopenedAndClosedWithTheTest) {
  Start();
  frame->command(Command::ControllerPid)->trigger();
  ASSERT_NE(frame->pidWindow(), nullptr);
  EXPECT_TRUE(frame->command(Command::ControllerPid)->isChecked());
  QPointer<CControllerPid> first = frame->pidWindow();
  frame->command(Command::ResetControlButtons)->trigger();   // closes and reopens it
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  ASSERT_NE(frame->pidWindow(), nullptr);
  // Its own Close button deletes it and clears the tick.
  frame->pidWindow()->reject();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frame->pidWindow(), nullptr);
  EXPECT_FALSE(frame->command(Command::ControllerPid)->isChecked());
  // Opening another test closes it, as it belongs to the old one.
  frame->command(Command::ControllerPid)->trigger();
  ASSERT_NE(frame->pidWindow(), nullptr);
  ASSERT_TRUE(frame->SelectTest(CMainFrame::kTestKindChamber, {}));
  EXPECT_EQ(frame->pidWindow(), nullptr);
}

TEST_F(MainWindow, GraphSelectionChangesTheActiveGraphAndItsTitle) {
  Start();
  QMdiSubWindow* sub = frame->mdiArea()->subWindowList()[0];
  frame->mdiArea()->setActiveSubWindow(sub);
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<CChamberGraphSelection*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->kindBox()->setCurrentIndex(2);   // vibration
    dialog->accept();
  });
  frame->command(Command::GraphSelection)->trigger();
  auto* graph = qobject_cast<CChamberGraph*>(sub->widget());
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->settings().kind, kVibrationGraph);
  EXPECT_EQ(sub->windowTitle(), "Default - Vibration");
}

TEST_F(MainWindow, PlacesSavedOffEveryScreenComeBackWithinReach) {
  {
    // As left by a machine with a larger screen, or a second monitor since unplugged.
    platform::MachineStore store(temp / "config" / "machine.reg");
    TestGraphLayout layout;
    config::WindowPlacement far;
    far.normal = {5000, 4000, 5400, 4300};
    layout.graphs.push_back({GraphSettings{}, far});
    config::WindowPlacement display;
    display.normal = {20000, 20000, 20600, 20400};
    layout.bigDisplay = display;
    ASSERT_TRUE(SaveTestGraphLayout(store, 700, layout));
  }
  Start();
  const QSize screen = QGuiApplication::primaryScreen()->availableSize();
  ASSERT_EQ(frame->mdiArea()->subWindowList().size(), 1);
  const QRect graph = frame->mdiArea()->subWindowList()[0]->geometry();
  EXPECT_EQ(graph.size(), QSize(400, 300)) << "only moved";
  EXPECT_LT(graph.left(), screen.width() - 50);
  EXPECT_LT(graph.top(), screen.height() - 50);
  ASSERT_NE(frame->bigDisplay(), nullptr);
  EXPECT_NE(QGuiApplication::screenAt(frame->bigDisplay()->geometry().topLeft() + QPoint(20, 10)), nullptr);
}

TEST_F(MainWindow, AChamberProfileOnTheCommandLineBecomesTheLastChamberTest) {
  fs::create_directories(temp / "profiles");
  {
    // A profile written by a first start, then named on the command line of the next.
    Start();
    ASSERT_TRUE(frame->document()->SaveProfileFile((temp / "profiles/Cold.qcp").string()));
    ASSERT_TRUE(frame->close());
    clock.Release();
    app.reset();
  }
  Ini().WriteString("System Startup", "Last Chamber Test", DataFolder() + "Profiles/Default.qcp");
  Start((temp / "profiles/Cold.qcp").string());
  EXPECT_EQ(frame->filePaneText(), "Cold");
  EXPECT_EQ(Ini().GetString("System Startup", "Last Chamber Test", ""), (temp / "profiles/Cold.qcp").string());
}

TEST_F(MainWindow, AnotherProfileKindOnTheCommandLineIsIgnoredWithANotice) {
  Start("/somewhere/test.qsp");
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].text, "Invalid command line parameter was ignored");
  EXPECT_EQ(prompt.messages[0].caption, "Notice");
  EXPECT_EQ(frame->filePaneText(), "Default");
}

TEST_F(MainWindow, OldChamberDataOpensInAGraphWindowOfItsOwn) {
  const std::string sample = std::string(KELVORA_TEST_DATA) + "/old/sample.rsk";
  Start(sample);   // a ".rsk" name on the command line is imported
  EXPECT_TRUE(prompt.notices.empty());
  // After the test's own two graphs.
  ASSERT_EQ(frame->mdiArea()->subWindowList().size(), 3);
  QMdiSubWindow* sub = frame->mdiArea()->subWindowList()[2];
  EXPECT_EQ(sub->windowTitle(), "sample - Temperature (archived data)");
  auto* graph = qobject_cast<CChamberGraph*>(sub->widget());
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(frame->filePaneText(), "Default") << "the open test is left as it was";
  // Its axes come from the file: its time span and temperature range.
  EXPECT_DOUBLE_EQ(graph->settings().xMinimum, 0.0);
  EXPECT_GT(graph->settings().xMaximum, 0.0);
  EXPECT_LT(graph->settings().yMinimum, graph->settings().yMaximum);

  // The import command reads the chosen file the same way; a file that cannot be read
  // opens nothing.
  prompt.files = {sample, temp.WithSlash() + "missing.rsk"};
  frame->command(Command::ImportData)->trigger();
  frame->command(Command::ImportData)->trigger();
  ASSERT_EQ(prompt.fileChoices.size(), 2u);
  EXPECT_EQ(prompt.fileChoices[0].filter, "Old Chamber Data (*.rsk)|*.rsk||");
  EXPECT_EQ(prompt.fileChoices[0].initialPath, DataFolder() + "Data/");
  EXPECT_EQ(frame->mdiArea()->subWindowList().size(), 4);

  // Closing the window frees its document; the graphs of the rest still redraw.
  sub->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frame->mdiArea()->subWindowList().size(), 3);
  Ticks(12);

  // Old data is no part of the test: opening another profile leaves it open, and
  // a name handed over by a second start is imported the same way.
  const std::string profile = (temp / "Other.qcp").string();
  ASSERT_TRUE(frame->document()->SaveProfileFile(profile));
  ASSERT_TRUE(frame->OpenTestFile(profile, false));
  frame->HandOverReceived(QString::fromStdString(sample));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  int imported = 0;
  for (QMdiSubWindow* w : frame->mdiArea()->subWindowList()) imported += w->windowTitle() == "sample - Temperature (archived data)";
  EXPECT_EQ(imported, 2);
}

TEST_F(MainWindow, ADataFileOpensBesideARunningTestWhichGoesOn) {
  Start();
  // An earlier run's data file.
  frame->command(Command::RunTest)->trigger();
  ASSERT_TRUE(TickUntil([&] { return frame->document()->recordCount >= 5; }));
  const std::string old = (temp / "Earlier run.qcd").string();
  ASSERT_FALSE(frame->document()->SaveDataFile(old).empty());
  const int liveWindows = static_cast<int>(frame->mdiArea()->subWindowList().size());
  EXPECT_FALSE(frame->command(Command::RunTest)->isEnabled()) << "the toolbar runs only what can act";
  EXPECT_TRUE(frame->command(Command::StopTest)->isEnabled());
  EXPECT_TRUE(frame->command(Command::Advance)->isEnabled());

  // Dropped on the window while the test runs: opens in windows of its own.
  QMimeData dropped;
  dropped.setUrls({QUrl::fromLocalFile(QString::fromStdString(old))});
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
  // Straight to the window: the application would want a drag in progress first.
  static_cast<QObject*>(frame)->event(&drop);
  EXPECT_TRUE(frame->engine()->IsRunning()) << "looking at old data never stops the test";
  const auto windows = frame->mdiArea()->subWindowList();
  // Its temperature and humidity graphs.
  ASSERT_EQ(windows.size(), liveWindows + 2);
  QMdiSubWindow* archived = windows[liveWindows];
  EXPECT_EQ(archived->windowTitle().toStdString(), "Earlier run.qcd - Temperature (archived data)");
  auto* graph = qobject_cast<CChamberGraph*>(archived->widget());
  ASSERT_NE(graph, nullptr);
  EXPECT_NE(&graph->document(), frame->document());
  EXPECT_EQ(frame->filePaneText(), "Default");

  // The live clock redraws only the live test's graphs.
  const int archivedDraws = graph->redrawCount();
  auto* live = qobject_cast<CChamberGraph*>(windows.front()->widget());
  const int liveDraws = live->redrawCount();
  Ticks(25);
  EXPECT_GT(live->redrawCount(), liveDraws);
  EXPECT_EQ(graph->redrawCount(), archivedDraws);

  // File > Open Data reads the same way; a file that is not there shows the message.
  prompt.files = {old, temp.WithSlash() + "missing.qcd"};
  frame->command(Command::OpenData)->trigger();
  frame->command(Command::OpenData)->trigger();
  ASSERT_EQ(prompt.fileChoices.size(), 2u);
  EXPECT_EQ(prompt.fileChoices[0].filter, "Chamber Data Files (*.qcd)|*.qcd||");
  ASSERT_FALSE(prompt.messages.empty());
  EXPECT_EQ(prompt.messages.back().text, "Unable to open the specified file.\nPlease try another file name.");
  EXPECT_TRUE(frame->engine()->IsRunning());

  // Cursors and annotations of the window in front, with their read-out window.
  frame->mdiArea()->setActiveSubWindow(archived);
  ASSERT_EQ(frame->activeGraph(), graph);
  graph->SetCurrentCursor(0.02);
  frame->command(Command::BaseCursor)->trigger();
  graph->StepCurrentCursor(3);
  frame->command(Command::CursorSlope)->trigger();
  EXPECT_EQ(graph->cursorKind(), CursorKind::Slope);
  frame->command(Command::CursorWindow)->trigger();
  ASSERT_NE(frame->cursorWindow(), nullptr);
  EXPECT_EQ(frame->cursorWindow()->text(), graph->ReadoutText());
  EXPECT_TRUE(frame->cursorWindow()->text().contains("/min\n"));
  frame->command(Command::AddAnnotation)->trigger();
  EXPECT_EQ(graph->annotationCount(), 1);
  // KELVORA_GRAPH_PNG_DIR=/some/folder keeps pictures of the window and the read-out.
  if (const char* dir = std::getenv("KELVORA_GRAPH_PNG_DIR")) {
    frame->TileGraphWindows();
    QCoreApplication::processEvents();
    frame->grab().save(QString("%1/main-archived.png").arg(dir));
    frame->cursorWindow()->grab().save(QString("%1/cursor-window.png").arg(dir));
  }
  frame->command(Command::DuplicateGraph)->trigger();
  auto* duplicate = qobject_cast<CChamberGraph*>(frame->mdiArea()->subWindowList().back()->widget());
  ASSERT_NE(duplicate, nullptr);
  EXPECT_EQ(&duplicate->document(), &graph->document()) << "a duplicate shows the same file";
  EXPECT_TRUE(frame->mdiArea()->subWindowList().back()->windowTitle().endsWith("(archived data)"));

  // The archived document stays alive while a window shows it.
  archived->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  duplicate->Redraw();
  frame->command(Command::StopTest)->trigger();
  EXPECT_FALSE(frame->command(Command::StopTest)->isEnabled());
  EXPECT_TRUE(frame->command(Command::RunTest)->isEnabled());
  // Help on the stop code names it and its help topic.
  frame->command(Command::StopCodeHelp)->trigger();
  ASSERT_FALSE(prompt.messages.empty());
  EXPECT_EQ(prompt.messages.back().text, "Stop code 0x0705: Stop Button Pressed\n\nHelp topic 263941");
}

TEST_F(MainWindow, TheActiveGraphPrintsToAFileAndCopiesAsPictureAndText) {
  Start();
  auto* graph = frame->activeGraph();
  if (!graph) {
    frame->mdiArea()->setActiveSubWindow(frame->mdiArea()->subWindowList().front());
    graph = frame->activeGraph();
  }
  ASSERT_NE(graph, nullptr);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString pdf = QString::fromStdString((temp / "graph.pdf").string());
  printer.setOutputFileName(pdf);
  printer.setPageOrientation(QPageLayout::Landscape);
  ASSERT_TRUE(PrintGraph(*graph, printer));
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.read(4) == "%PDF");
  EXPECT_GT(file.size(), 2000);
  // The page as poppler draws it: the whole graph on it, inside its margins, filling
  // most of its width (a graph drawn at the printer's resolution twice over shows only
  // a corner, and reaches every edge).
  const platform::ProcessResult page = platform::RunProcess(
      {"pdftoppm", "-png", "-r", "40", "-singlefile", pdf.toStdString(), (temp / "page").string()});
  ASSERT_TRUE(page.Succeeded()) << "pdftoppm (poppler-utils) is needed";
  const QImage image(QString::fromStdString((temp / "page.png").string()));
  ASSERT_FALSE(image.isNull());
  EXPECT_GT(image.width(), image.height()) << "landscape";
  QRect inked;
  int coloured = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.lightness() < 200) inked |= QRect(x, y, 1, 1);
      if (c.saturation() > 80 && c.value() > 60) ++coloured;
    }
  }
  EXPECT_GT(inked.left(), 2);
  EXPECT_GT(inked.top(), 2);
  EXPECT_LT(inked.right(), image.width() - 3);
  EXPECT_LT(inked.bottom(), image.height() - 3);
  EXPECT_GT(inked.width(), image.width() * 6 / 10);
  EXPECT_NEAR(inked.left(), image.width() - 1 - inked.right(), image.width() / 10) << "centred across";
  EXPECT_GT(coloured, 20) << "the traces and the legend's colours";

  // A printer that cannot start is a failure, not a silent success.
  QPrinter nowhere(QPrinter::HighResolution);
  nowhere.setOutputFormat(QPrinter::PdfFormat);
  nowhere.setOutputFileName("/nonexistent-folder/graph.pdf");
  EXPECT_FALSE(PrintGraph(*graph, nowhere));

  graph->SetCurrentCursor(0.0);
  std::unique_ptr<QMimeData> data(GraphMimeData(*graph));
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->data("image/png").startsWith("\x89PNG"));
  EXPECT_TRUE(data->data("image/svg+xml").contains("<svg"));
  EXPECT_EQ(data->text(), graph->ReadoutText());
  frame->command(Command::CopyGraph)->trigger();
  EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat("image/svg+xml"));

  // The orientation is kept under "Printer".
  EXPECT_FALSE(LoadPrintOrientation(app->machine()).has_value());
  ASSERT_TRUE(SavePrintOrientation(app->machine(), QPageLayout::Landscape));
  EXPECT_EQ(app->machine().GetNumber("Printer", "Orientation"), 2u);
  EXPECT_EQ(LoadPrintOrientation(app->machine()), QPageLayout::Landscape);
}

TEST_F(MainWindow, AboutNamesTheVersionTheProgramWasBuiltFrom) {
  Start();
  const QString kept = QCoreApplication::applicationVersion();
  QCoreApplication::setApplicationVersion("1.2+5.g0123abcd89");
  QString text;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    text = box->text();
    box->accept();
  });
  frame->command(Command::About)->trigger();
  QCoreApplication::setApplicationVersion(kept);
  EXPECT_NE(text.indexOf("Version 1.2+5.g0123abcd89"), -1) << text.toStdString();
}

TEST_F(MainWindow, PrintOptionsKeepTheOrientationChosenInItsDialog) {
  Start();
  // Chooses `orientation` in the page set-up window as a person would, and presses OK.
  auto choose = [&](const char* orientation, bool* wasLandscape) {
    QTimer::singleShot(0, [=] {
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->windowTitle(), "Print Options");
      auto* landscape = dialog->findChild<QRadioButton*>("landscape");
      auto* target = dialog->findChild<QRadioButton*>(orientation);
      ASSERT_NE(landscape, nullptr);
      ASSERT_NE(target, nullptr);
      *wasLandscape = landscape->isChecked();
      target->click();
      QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    frame->command(Command::PrintOptions)->trigger();
  };
  bool wasLandscape = true;
  choose("landscape", &wasLandscape);
  EXPECT_FALSE(wasLandscape) << "portrait until one is chosen";
  EXPECT_EQ(app->machine().GetNumber("Printer", "Orientation"), 2u);
  choose("portrait", &wasLandscape);
  EXPECT_TRUE(wasLandscape) << "the dialog opens on the orientation kept";
  EXPECT_EQ(app->machine().GetNumber("Printer", "Orientation"), 1u);
}

using test::RecordingLauncher;

TEST_F(MainWindow, PrintModePrintsTheReportOrFailsLoudly) {
  StartOptions options;
  options.dataPath = DataFolder();
  options.singleInstance = false;
  {
    Start();
    ASSERT_TRUE(frame->document()->SaveProfileFile((temp / "Print.qcp").string()));
    ASSERT_TRUE(frame->close());
  }
  // A profile prints through the shipped profile template and waits for the spooler.
  RecordingLauncher launcher;
  options.commandLine = "/print " + (temp / "Print.qcp").string();
  CControlApp print(options, AppServices{&prompt, &clock, 1, nullptr, &launcher});
  EXPECT_FALSE(print.InitInstance());   // the program ends ...
  EXPECT_EQ(print.exitCode(), 0);       // ... having printed
  EXPECT_EQ(print.mainFrame(), nullptr);
  ASSERT_EQ(launcher.printed.size(), 1u);
  EXPECT_EQ(fs::path(launcher.printed[0]).extension(), ".rtf");
  const std::string report = test::ReadBytes(launcher.printed[0]);
  EXPECT_NE(report.find("Test Specification"), std::string::npos);
  EXPECT_NE(report.find("Print.qcp"), std::string::npos);
  EXPECT_EQ(report.find("[PARAM:ERROR]"), std::string::npos);
  EXPECT_EQ(launcher.waits, 1);
  fs::remove(launcher.printed[0]);

  // No way to print: the notice, and a failed exit.
  launcher.works = false;
  CControlApp noPrinter(options, AppServices{&prompt, &clock, 1, nullptr, &launcher});
  EXPECT_FALSE(noPrinter.InitInstance());
  EXPECT_NE(noPrinter.exitCode(), 0);
  EXPECT_EQ(prompt.messages.back().text,
            "Report was created, but there is no 'print' operation defined for this file type.");
  fs::remove(launcher.printed.back());

  // The desktop's own printing with no "lp" (nor LibreOffice) to be found fails too.
  const std::string path = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (temp / "home").c_str(), 1);
  CControlApp systemPrinting(options, AppServices{&prompt, &clock, 1});
  EXPECT_FALSE(systemPrinting.InitInstance());
  setenv("PATH", path.c_str(), 1);
  EXPECT_NE(systemPrinting.exitCode(), 0);

  // A missing file and an unsupported kind end the program with a failure.
  options.commandLine = "/print " + (temp / "Missing.qcd").string();
  CControlApp missing(options, AppServices{&prompt, &clock, 1, nullptr, &launcher});
  EXPECT_FALSE(missing.InitInstance());
  EXPECT_NE(missing.exitCode(), 0);

  options.commandLine = "/report " + (temp / "Other.qsp").string();
  CControlApp wrongKind(options, AppServices{&prompt, &clock, 1});
  EXPECT_FALSE(wrongKind.InitInstance());
  EXPECT_NE(wrongKind.exitCode(), 0);
  EXPECT_EQ(prompt.messages.back().text, "Unrecognized file type.  Aborting...");
}

TEST_F(MainWindow, ReportCommandsWriteAndOpenTheReport) {
  RecordingLauncher launcher;
  reportLauncher = &launcher;
  Start();
  EXPECT_EQ(frame->command(Command::CreateReport)->shortcut(), QKeySequence("Ctrl+R"));
  EXPECT_EQ(frame->command(Command::CreateReport)->text(), "Create &Report");
  EXPECT_EQ(frame->command(Command::PrintReport)->text(), "&Print Report");
  const std::string templ = (temp / "t.txt").string();
  test::WriteBytes(templ, "[PARAM:Stop]|[PARAM:File]|[PARAM:unitTemp]");
  const std::string out = (temp / "report.txt").string();
  prompt.files = {templ, out};
  ASSERT_TRUE(frame->MakeReport(output::ReportMode::CreateAndOpen, templ, out).written);
  EXPECT_EQ(launcher.opened, std::vector<std::string>{out});
  EXPECT_EQ(test::ReadBytes(out), frame->document()->stopText + "|Default.qcp|\xB0" "C");
}

TEST(BigDisplaySettingsStore, ValuesOutOfRangeBecomeZero) {
  test::TempFolder temp;
  platform::MachineStore store(temp / "machine.reg");
  BigDisplaySettings s;
  s.channel = {-1, 15, 16, -2, 3, 0, 0, 0};
  s.quantity = {0, 1, 2, 3, -1, 0, 0, 0};
  s.kind = {2, 1, 0, 0, 0, 7, 0, 0};
  ASSERT_TRUE(SaveBigDisplaySettings(store, s));
  const BigDisplaySettings read = LoadBigDisplaySettings(store);
  EXPECT_EQ(read.channel, (std::array<std::int32_t, 8>{-1, 15, 0, 0, 3, 0, 0, 0}));
  EXPECT_EQ(read.quantity, (std::array<std::int32_t, 8>{0, 1, 2, 0, 0, 0, 0, 0}));
  EXPECT_EQ(read.kind, (std::array<std::int32_t, 8>{2, 1, 0, 0, 0, 0, 0, 0}));
  // A value of the wrong length reads as zeros.
  ASSERT_TRUE(store.SetBinary("Big Display", "Channels", std::vector<std::uint8_t>(31, 1)));
  EXPECT_EQ(LoadBigDisplaySettings(store).channel, (std::array<std::int32_t, 8>{}));
}


// New Test from the Test menu: a four-segment profile typed into the editor, kept for
// the session, becomes the test and the chamber follows it.
TEST_F(MainWindow, NewTestMakesAProfileThatRunsAndEditTestChangesIt) {
  Start();
  QAction* newTest = frame->command(Command::NewTest);
  QAction* editTest = frame->command(Command::EditTest);
  const auto onToolbarAndMenu = [&](QAction* action) {
    bool toolbar = false;
    bool menu = false;
    for (QObject* o : action->associatedObjects()) {
      toolbar = toolbar || qobject_cast<QToolBar*>(o) != nullptr;
      if (auto* m = qobject_cast<QMenu*>(o)) menu = menu || m->title() == "&Test";
    }
    return toolbar && menu;
  };
  EXPECT_TRUE(onToolbarAndMenu(newTest));
  EXPECT_TRUE(onToolbarAndMenu(editTest));

  newTest->trigger();
  CChamberPropertySheet* sheet = frame->profileEditor();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->isNewTest());
  // Security is off and the "Program" password unset: it is created and lets editing in.
  EXPECT_EQ(Ini().GetString("Password", "Program", ""), "Kestrel");
  SegmentTableModel& model = *sheet->tablePage()->model();
  const float rows[][3] = {{0, 25, 50}, {10, 40, 60}, {20, 40, 60}, {10, 30, 50}, {10, 25, 50}};
  for (int r = 1; r < 5; ++r) ASSERT_TRUE(model.InsertRow(r - 1));
  for (int r = 0; r < 5; ++r) {
    const chamber::SegmentColumn columns[] = {chamber::SegmentColumn::Time, chamber::SegmentColumn::Temperature,
                                              chamber::SegmentColumn::Humidity};
    for (int c = 0; c < 3; ++c) {
      ASSERT_TRUE(model.setData(model.index(r, model.sectionOf(columns[c])), QString::number(rows[r][c]), Qt::EditRole));
    }
  }
  // The built-in profile has no data folder; this run's files go into the test's own.
  sheet->workingCopy().dataFolder = DataFolder() + "Data/New";
  fs::create_directories(DataFolder() + "Data/New");
  prompt.answers = {platform::Answer::No};   // keep for this session, no file
  ASSERT_TRUE(sheet->TryClose());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frame->profileEditor(), nullptr);
  chamber::CChamberDoc* doc = frame->document();
  ASSERT_EQ(doc->pointCount, 5);
  EXPECT_TRUE(doc->profilePath.empty());
  EXPECT_DOUBLE_EQ(doc->TotalTimeMinutes(), 50.0);

  frame->command(Command::RunTest)->trigger();
  ASSERT_TRUE(frame->engine()->IsRunning());
  ASSERT_TRUE(TickUntil([&] { return frame->engine()->currentTempSP() > 26.0f; }));   // ramping to 40

  // New Test while running: "Test Parameters Changed", the test stops, the editor opens.
  newTest->trigger();
  EXPECT_FALSE(frame->engine()->IsRunning());
  EXPECT_EQ(frame->document()->stopCode, chamber::stopcode::kTestParametersChanged);
  ASSERT_NE(frame->profileEditor(), nullptr);
  prompt.answers.clear();
  ASSERT_TRUE(frame->profileEditor()->TryClose());   // unchanged: closes, the test stays
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frame->document()->pointCount, 5);

  // Edit Test works on a copy of the open test; a second Edit Test brings the same sheet.
  editTest->trigger();
  sheet = frame->profileEditor();
  ASSERT_NE(sheet, nullptr);
  EXPECT_FALSE(sheet->isNewTest());
  editTest->trigger();
  EXPECT_EQ(frame->profileEditor(), sheet);
  ASSERT_TRUE(sheet->tablePage()->model()->DeleteRow(4));
  EXPECT_EQ(frame->document()->pointCount, 5);   // not before the sheet closes
  // New Test now asks about these changes first; Cancel keeps this sheet and its edit.
  prompt.answers = {platform::Answer::Cancel};
  newTest->trigger();
  EXPECT_EQ(frame->profileEditor(), sheet);
  EXPECT_EQ(sheet->workingCopy().pointCount, 4);
  const std::string saved = temp.WithSlash() + "Short.qcp";
  prompt.answers = {platform::Answer::Yes};
  prompt.files = {saved};
  ASSERT_TRUE(sheet->TryClose());
  EXPECT_EQ(frame->document()->pointCount, 4);
  EXPECT_EQ(frame->document()->profilePath, saved);
  EXPECT_EQ(frame->filePaneText(), "Short");
  EXPECT_TRUE(fs::exists(saved));
}

}  // namespace
}  // namespace kelvora::ui

namespace kelvora::ui {
namespace {

TEST_F(MainWindow, SaveAsCommandsAndTheGraphsContextMenuWriteTheFiles) {
  Start();
  const fs::path out = temp / "out";
  fs::create_directories(out);

  // Text and MAT exports through their Save As dialogs.
  prompt.files = {(out / "run.CSV").string(), (out / "run.mat").string()};
  frame->command(Command::ExportText)->trigger();
  frame->command(Command::ExportMat)->trigger();
  ASSERT_EQ(prompt.fileChoices.size(), 2u);
  EXPECT_EQ(prompt.fileChoices[0].title, "Export to text file");
  EXPECT_EQ(prompt.fileChoices[0].filter,
            "Comma-separated-variables file (*.csv)|*.csv|Tab-delimited text file (*.txt)|*.txt||");
  EXPECT_EQ(prompt.fileChoices[0].defaultExtension, "csv");
  EXPECT_EQ(prompt.fileChoices[1].title, "Export to .mat file");
  EXPECT_EQ(prompt.fileChoices[1].filter, "Matlab Files (*.mat)|*.mat||");
  for (const platform::FileChoice& choice : prompt.fileChoices) EXPECT_EQ(choice.recentFolders, "Data");
  EXPECT_EQ(test::ReadBytes(out / "run.CSV").rfind("\"Vibration (G rms)\"\r\n", 0), 0u);
  EXPECT_EQ(test::ReadBytes(out / "run.mat").substr(20, 10), std::string("frequency\0", 10));

  // Pictures of the temperature graph: the command preselects its filter; the filter
  // picks metafile or raster, the name the format within it.
  frame->mdiArea()->setActiveSubWindow(frame->mdiArea()->subWindowList().front());
  prompt.fileChoices.clear();
  prompt.files = {(out / "menu").string(), (out / "raster.bmp").string(), (out / "enhanced").string()};
  prompt.filters = {1, 4, 2};
  frame->command(Command::SaveMetaFile)->trigger();
  frame->command(Command::SavePngFile)->trigger();
  frame->command(Command::SaveMetaFile)->trigger();
  ASSERT_EQ(prompt.fileChoices.size(), 3u);
  EXPECT_EQ(prompt.fileChoices[0].filterIndex, 1);
  EXPECT_EQ(prompt.fileChoices[1].filterIndex, 4);
  EXPECT_EQ(prompt.fileChoices[0].recentFolders, "Data");
  EXPECT_EQ(prompt.fileChoices[0].initialPath.rfind(frame->document()->dataFolder, 0), 0u)
      << "in the test's data folder";
  const std::string wmf = test::ReadBytes(out / "menu.wmf");
  EXPECT_NE(wmf.find("Temperature vs. Time"), std::string::npos);
  EXPECT_EQ(test::ReadBytes(out / "raster.bmp").substr(0, 2), "BM") << "PNG filter, .bmp name: a bitmap";
  EXPECT_EQ(test::ReadBytes(out / "enhanced.emf").substr(40, 4), " EMF");

  // The graph's context menu makes the same picture as the menu command.
  QWidget* graph = frame->mdiArea()->subWindowList().front()->widget();
  QMenu* menu = frame->NewGraphContextMenu(graph);
  prompt.files = {(out / "context").string()};
  prompt.filters = {1};
  for (QAction* a : menu->actions()) {
    if (a->text() == "Meta File") a->trigger();
  }
  delete menu;
  EXPECT_TRUE(test::ReadBytes(out / "context.wmf") == wmf);

  // A picture that cannot be written says so.
  prompt.messages.clear();
  prompt.files = {(out / "missing" / "x.png").string()};
  frame->command(Command::SavePngFile)->trigger();
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].text, "Bitmap File Save Failed");
  EXPECT_EQ(prompt.messages[0].caption, "Error");
}

// A full data file: 32 767 records of 16 temperature, 8 humidity and 16 vibration channels.
void FillAllRecords(chamber::CChamberDoc& doc) {
  doc.tempInUse.fill(1);
  doc.humidityInUse.fill(1);
  doc.vibInUse.fill(1);
  doc.recordCount = chamber::kMaxSamples;
  for (int i = 0; i < doc.recordCount; ++i) {
    doc.recordTime[i] = static_cast<float>(i) / 60.0f;
    for (auto& a : doc.recordTemp) a[i] = 20.0f + 0.001f * static_cast<float>(i);
    for (auto& a : doc.recordHumidity) a[i] = 55.5f;
    for (auto& a : doc.recordVibRms) a[i] = 1.0f + 1e-5f * static_cast<float>(i);
  }
}

int FileCount(const fs::path& folder) {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++n;
  return n;
}

TEST_F(MainWindow, LongExportsRunBesideTheProgramAndCancelKeepsTheOlderFile) {
  Start();
  chamber::CChamberDoc& doc = *frame->document();
  FillAllRecords(doc);
  const fs::path folder = temp / "exports";
  fs::create_directories(folder);
  const fs::path out = folder / "full.csv";

  // The program goes on serving its timers, and the test may change the document
  // meanwhile: the file holds the document as it was when the export began.
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    ++ticks;
    doc.recordCount = 5;
  });
  tick.start(0);
  ASSERT_TRUE(frame->ExportText(out.string()));
  tick.stop();
  EXPECT_GT(ticks, 0);
  const std::string text = test::ReadBytes(out);
  const auto lines = std::count(text.begin(), text.end(), '\n');
  EXPECT_GT(lines, 4 * chamber::kMaxSamples) << "controller, temperature, humidity and fatigue sections";
  doc.recordCount = chamber::kMaxSamples;
  EXPECT_TRUE(prompt.messages.empty());

  // Cancel as soon as the progress window is there: the older file stays as it was and
  // nothing else is left in the folder. An export that ended before the press counts
  // as written, so a few tries make sure a cancel was seen.
  QTimer press;
  QObject::connect(&press, &QTimer::timeout, [&] {
    if (auto* dialog = frame->findChild<QProgressDialog*>()) dialog->cancel();
  });
  int cancelled = 0;
  for (int attempt = 0; attempt < 5 && cancelled == 0; ++attempt) {
    test::WriteBytes(out, "older");
    press.start(0);
    const bool written = frame->ExportText(out.string());
    press.stop();
    if (written) continue;
    ++cancelled;
    EXPECT_EQ(test::ReadBytes(out), "older");
    EXPECT_EQ(FileCount(folder), 1);
  }
  EXPECT_EQ(cancelled, 1);
  EXPECT_TRUE(prompt.messages.empty()) << "a cancel is no error";

  // A file that cannot be written is said so.
  EXPECT_FALSE(frame->ExportMat((folder / "missing" / "x.mat").string()));
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].text, "Unable to open output file");
  EXPECT_EQ(prompt.messages[0].caption, "File access error");
  ASSERT_TRUE(frame->ExportMat((folder / "full.mat").string()));
  EXPECT_GT(fs::file_size(folder / "full.mat"), 40u * chamber::kMaxSamples * 4u);
}

TEST_F(MainWindow, NextAndPreviousDataStepThroughTheFolderByName) {
  Start();
  const fs::path folder = temp / "steps";
  fs::create_directories(folder);
  for (const char* name : {"a.qcd", "b.qcd", "d.qcd"}) {
    ASSERT_FALSE(frame->document()->SaveDataFile((folder / name).string()).empty());
  }
  test::WriteBytes(folder / "c.qcd", "damaged");
  // Only a test opened from a data file steps.
  frame->command(Command::NextData)->trigger();
  EXPECT_TRUE(prompt.messages.empty());

  ASSERT_TRUE(frame->OpenTestFile((folder / "a.qcd").string(), false));
  prompt.messages.clear();
  frame->command(Command::NextData)->trigger();
  EXPECT_EQ(frame->dataFilePath(), (folder / "b.qcd").string());
  frame->command(Command::NextData)->trigger();
  ASSERT_FALSE(prompt.messages.empty());
  EXPECT_EQ(prompt.messages.back().caption, "Unable to open file");
  EXPECT_NE(prompt.messages.back().text.find("c.qcd"), std::string::npos);
  EXPECT_EQ(frame->dataFilePath(), (folder / "b.qcd").string()) << "the shown file stays";
  frame->command(Command::NextData)->trigger();
  EXPECT_EQ(frame->dataFilePath(), (folder / "d.qcd").string()) << "the damaged file is stepped over";
  prompt.messages.clear();
  frame->command(Command::NextData)->trigger();
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].text, "No more files in this directory");
  EXPECT_EQ(prompt.messages[0].caption, "Notice");
  EXPECT_TRUE(prompt.messages[0].topmost);
  frame->command(Command::PreviousData)->trigger();
  frame->command(Command::PreviousData)->trigger();
  EXPECT_EQ(frame->dataFilePath(), (folder / "b.qcd").string());
}

}  // namespace
}  // namespace kelvora::ui
