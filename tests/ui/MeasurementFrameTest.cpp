// The measurement device in the desktop program: its bars in the main window, the
// commands that reach it, its notices and the Parameters page's device lists, on the
// simulated back end and a virtual clock.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include "MainWindowFixture.h"
#include "UiWait.h"
#include "chamber/ChamberDoc.h"
#include "daq/DaqSystem.h"
#include "ui/NoticeMessage.h"
#include "ui/bars/CColdJunctionValues.h"
#include "ui/bars/CExtraAccels.h"
#include "ui/bars/CExtraTemps.h"
#include "ui/bars/CIOCheck.h"
#include "ui/bars/CRepShockControlButtons.h"
#include "ui/bars/ChannelReadouts.h"
#include "ui/config/CConfigurationSheet.h"
#include "ui/dialogs/CRemoteInput.h"

namespace kelvora::ui {
namespace {

// The simulated device with an accelerometer module and a thermocouple module, and the
// measurement bars shown.
void SimulatedDevices(const platform::IniFile& ini) {
  // These keys must be written before Start() reads the ini. Both modules are on the simulated
  // back end, and I/O is updated every 500. The three flags turn bars on, and the tests check that
  // the RepShock and temperature bars are visible.
  ini.WriteString("System Parameters", "Measurement Backend", "simulated");
  ini.WriteString("System Parameters", "VIB0", "SimDAQ1");
  ini.WriteString("System Parameters", "TEMP0", "SimDAQ2");
  ini.WriteString("System Parameters", "IO Update Rate", "500");
  for (const char* flag : {"ExtraAccels0", "ExtraTemps", "ExtraAccels1"}) ini.WriteString("System Parameters", flag, "1");
}

// Returns the first descendant menu whose title matches exactly, including the & mnemonic, or
// nullptr if there is none.
QMenu* MenuNamed(QWidget* parent, const QString& title) {
  for (QMenu* menu : parent->findChildren<QMenu*>()) {
    if (menu->title() == title) return menu;
  }
  return nullptr;
}

// Without SimulatedDevices the default settings apply: the five bars sit at extraBar 0 (RepShock),
// 1 (Temps) and 2-4 (Accels 1-3). Each starts floating, with the object name "Bar" + title, which
// keeps its place apart from the others.
TEST_F(MainWindow, MeasurementBarsReplaceThePlaceholdersAndKeepTheirPlaces) {
  Start();
  ASSERT_EQ(frame->extraBar(0), frame->repShockBar());
  ASSERT_EQ(frame->extraBar(1), frame->extraTempsBar());
  for (int n = 1; n <= 3; ++n) ASSERT_EQ(frame->extraBar(n + 1), frame->extraAccelsBar(n));
  const char* titles[] = {"RepShock", "Temps 3-16", "Accels 5-8", "Accels 9-12", "Accels 13-16"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(frame->extraBar(i)->windowTitle(), titles[i]);
    EXPECT_EQ(frame->extraBar(i)->objectName(), QString("Bar") + titles[i]);
    EXPECT_TRUE(frame->extraBar(i)->isFloating());
  }
  EXPECT_EQ(frame->extraTempsBar()->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  // The toggle shows the bar with the open test's channels.
  frame->command(Command::ExtraAccels1)->trigger();
  ASSERT_TRUE(frame->extraAccelsBar(1)->isVisible());
  Ticks(1);
  EXPECT_EQ(frame->extraAccelsBar(1)->readouts()->unitText(4), "G");
}

TEST_F(MainWindow, MeasurementBarsShowTheSimulatedDevicesLiveValues) {
  SimulatedDevices(Ini());
  Start();
  ASSERT_NE(frame->station().daq(), nullptr);
  CRepShockControlButtons* bar = frame->repShockBar();
  ASSERT_TRUE(bar->isVisible());
  ASSERT_TRUE(frame->extraTempsBar()->isVisible());
  chamber::CChamberDoc& doc = *frame->document();
  // Set before the run starts, so that channel 2 gets a reading; channel 3 stays unused and must
  // show so.
  doc.tempInUse[2] = 1;   // a third thermocouple in use for this test
  frame->command(Command::RunTest)->trigger();

  // Advances the virtual clock until the status, a vibration RMS above zero and a temperature
  // readout all show that the run is live. On failure, the last status is printed.
  ASSERT_TRUE(TickUntil([&] {
    return bar->statusText() == "Vibration and temperature running" && doc.lastVibRms[0] > 0.0f &&
           frame->extraTempsBar()->readouts()->valueText(2) != "--";
  })) << bar->statusText().toStdString();
  EXPECT_NE(bar->vibrationCountText(), "--");
  // The readouts must equal the document's latest values formatted the way the bar formats them
  // (two decimals for vibration, one for temperature), so the bar shows the document rather than a
  // separate copy.
  EXPECT_EQ(bar->readouts()->valueText(0), QString::number(doc.lastVibRms[0], 'f', 2));
  EXPECT_EQ(frame->extraTempsBar()->readouts()->valueText(2), QString::number(doc.lastTemp[2], 'f', 1));
  EXPECT_EQ(frame->extraTempsBar()->readouts()->unitText(2), QString::fromUtf8("\u00B0C"));
  EXPECT_FALSE(frame->extraTempsBar()->readouts()->shownInUse(3));
  // Stops the run so that the fixture is torn down with no test running.
  frame->command(Command::StopTest)->trigger();
}

TEST_F(MainWindow, MeasurementDeviceCommandsAreReachableFromTheMenu) {
  SimulatedDevices(Ini());
  Start();
  QMenu* device = MenuNamed(frame, "Measurement &Device");
  ASSERT_NE(device, nullptr);
  // With a device configured, each of the four commands is in the device menu and enabled.
  for (Command c : {Command::IOCheck, Command::ColdJunctionValues, Command::DeviceNotice, Command::ManualReset}) {
    EXPECT_TRUE(device->actions().contains(frame->command(c)));
    EXPECT_TRUE(frame->command(c)->isEnabled());
  }

  // I/O check: the device's report, one window however often it is asked for.
  frame->command(Command::IOCheck)->trigger();
  CIOCheck* check = frame->ioCheckWindow();
  ASSERT_NE(check, nullptr);
  EXPECT_TRUE(check->isVisible());
  EXPECT_TRUE(check->reportText().startsWith("Vibration Task\n")) << check->reportText().toStdString();
  EXPECT_TRUE(check->reportText().contains("Available Devices:"));
  // The bar's button reaches the same command and raises the existing window instead of opening a
  // second one.
  frame->repShockBar()->ioCheckButton()->click();
  EXPECT_EQ(frame->ioCheckWindow(), check);

  frame->command(Command::ColdJunctionValues)->trigger();
  ASSERT_NE(frame->coldJunctionWindow(), nullptr);
  EXPECT_TRUE(frame->coldJunctionWindow()->isVisible());
  EXPECT_NE(frame->coldJunctionWindow()->statusText(), "No measurement device");

  // Exactly one notice window opens, with the text taken from the measurement updater.
  frame->command(Command::DeviceNotice)->trigger();
  const auto notices = frame->findChildren<CNoticeMessage*>();
  ASSERT_EQ(notices.size(), 1);
  EXPECT_EQ(notices[0]->text().toStdString(), frame->station().measurementUpdate()->NoticeText());

  // Manual reset reports in the status bar only; the prompt must record no notice.
  frame->command(Command::ManualReset)->trigger();
  EXPECT_TRUE(frame->statusBar()->currentMessage().startsWith("Manual Reset"));
  EXPECT_TRUE(prompt.notices.empty());
}

TEST_F(MainWindow, IoNoticesOpenOncePerKindUntilClosed) {
  Start();
  // The second vibration notice arrives while the first is open: it is dropped, not shown as a new
  // window and not used to replace the text. So two windows exist, one per kind, and the first
  // text stays.
  frame->ShowMeasurementNotice(daq::IoKind::Vibration, "Vibration System Error:\nno device");
  frame->ShowMeasurementNotice(daq::IoKind::Vibration, "Vibration System Error:\nagain");
  frame->ShowMeasurementNotice(daq::IoKind::Temperature, "Temperature Timeout");
  CNoticeMessage* vibration = frame->measurementNotice(daq::IoKind::Vibration);
  ASSERT_NE(vibration, nullptr);
  EXPECT_EQ(vibration->text(), "Vibration System Error:\nno device");
  EXPECT_FALSE(vibration->isModal());
  EXPECT_EQ(frame->findChildren<CNoticeMessage*>().size(), 2);

  // The slot is cleared only after the event loop runs, so the test waits for it. After that, a
  // new vibration notice opens with its own text.
  vibration->accept();
  ASSERT_TRUE(kelvora::testing::RunEventsUntil([&] { return frame->measurementNotice(daq::IoKind::Vibration) == nullptr; }));
  frame->ShowMeasurementNotice(daq::IoKind::Vibration, "Vibration Timeout");
  ASSERT_NE(frame->measurementNotice(daq::IoKind::Vibration), nullptr);
  EXPECT_EQ(frame->measurementNotice(daq::IoKind::Vibration)->text(), "Vibration Timeout");
}

TEST_F(MainWindow, ParametersPageListsTheBackEndsDevicesAndRemoteInputsReachTheIoCheck) {
  SimulatedDevices(Ini());
  Start();
  QStringList listed;
  bool ioCheckEnabled = false;
  // Parameters opens a modal sheet, so trigger() blocks. This zero-delay timer runs inside the
  // sheet's event loop, inspects the sheet, and rejects it so that trigger() returns. An ASSERT in
  // it leaves only the lambda.
  QTimer::singleShot(0, [&] {
    auto* sheet = qobject_cast<CConfigurationSheet*>(QApplication::activeModalWidget());
    ASSERT_NE(sheet, nullptr);
    auto* vib0 = sheet->findChild<QComboBox*>("vib0");
    ASSERT_NE(vib0, nullptr);
    for (int i = 0; i < vib0->count(); ++i) listed << vib0->itemText(i);
    EXPECT_EQ(vib0->currentText(), "SimDAQ1");
    EXPECT_EQ(sheet->findChild<QComboBox*>("temp0")->currentText(), "SimDAQ2");
    auto* remote = sheet->findChild<CRemoteInput*>();
    ASSERT_NE(remote, nullptr);
    ioCheckEnabled = remote->ioCheckButton()->isEnabled();
    remote->ioCheckButton()->click();
    // The I/O check window is a child of the modal sheet, so it can be used while the sheet blocks
    // the main window.
    EXPECT_NE(sheet->findChild<CIOCheck*>(), nullptr);   // over the sheet, so it can be used
    sheet->reject();
  });
  frame->command(Command::Parameters)->trigger();
  // The device list is checked after the sheet closes, from names gathered while it was open.
  for (const char* name : {"SimDAQ1", "SimDAQ2", "SimDAQ3", "SimDAQ4"}) EXPECT_TRUE(listed.contains(name)) << name;
  EXPECT_TRUE(ioCheckEnabled);
}

}  // namespace
}  // namespace kelvora::ui
