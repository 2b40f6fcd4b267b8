// The configuration page and the start-offset and manual-edit dialogs, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTimer>
#include <optional>

#include "QtTestApp.h"
#include "UiWait.h"
#include "chamber/ChamberDoc.h"
#include "chamber/RunEngine.h"
#include "config/Settings.h"
#include "controllers/Simulated.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "support/TempFolder.h"
#include "ui/dialogs/CChamberEdit.h"
#include "ui/dialogs/CChamberGraphSelection.h"
#include "ui/dialogs/CChamberStartOffset.h"
#include "ui/dialogs/CControllerPid.h"
#include "ui/dialogs/CGraphColors.h"
#include "ui/dialogs/CParameters.h"
#include "ui/dialogs/ManualEditState.h"

namespace kelvora::ui {
namespace {

// Records a failure naming the widget when no child of that type and object name exists, and
// returns the pointer as found.
template <typename T>
T* Child(QWidget& parent, const char* name) {
  T* child = parent.findChild<T*>(name);
  EXPECT_NE(child, nullptr) << name;
  return child;
}

class DialogTest : public ::testing::Test {
 protected:
  DialogTest() { kelvora::testing::TestApplication(); }

  // A new IniFile is opened on each call, so reads see whatever Apply has written to the file
  // since.
  platform::IniFile Ini() const { return platform::IniFile(iniPath); }
  std::optional<std::string> Key(const char* section, const char* key) const {
    return Ini().Find(section, key);
  }

  // The hooks fix the device lists offered by the page. They also record each apply's request to
  // recreate the driver in `recreated`, and the last update rate in `ioRate`.
  std::unique_ptr<CParameters> Page() {
    ParametersHooks hooks;
    hooks.serialDevices = [] { return std::vector<std::string>{"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0"}; };
    hooks.measurementDevices = [] { return std::vector<std::string>{"cDAQ1Mod1", "cDAQ1Mod2"}; };
    hooks.applied = [this](bool recreate) { recreated.push_back(recreate); };
    hooks.ioUpdateRate = [this](int ms) { ioRate = ms; };
    return std::make_unique<CParameters>(iniPath, prompt, hooks);
  }

  kelvora::test::TempFolder folder;
  std::string iniPath = (folder.path() / "chamber.ini").string();
  platform::RecordingPrompt prompt;
  std::vector<bool> recreated;
  int ioRate = -1;
};

TEST_F(DialogTest, ControllerListFollowsTheTypeTableAndItsRules) {
  // Stored type 7 must select list index 3, so list order differs from type numbers; entry 8
  // carries type 3.
  Ini().WriteInt("Communication", "Controller Type", 7);
  auto page = Page();
  auto* list = Child<QComboBox>(*page, "controllerType");
  ASSERT_EQ(list->count(), 12);
  EXPECT_EQ(list->itemText(3), "Watlow F4 (Temp/Humidity)");
  EXPECT_EQ(list->itemData(8).toInt(), 3);
  EXPECT_EQ(list->currentIndex(), 3);

  // Each row gives a type, whether the cascade box is enabled for it, and whether the dew override
  // and its offset are shown. The box is checked only in rows where it is offered, so both widgets
  // are expected visible exactly there.
  struct Case { int type; bool cascade; bool dew; };
  const Case cases[] = {{2, true, false}, {4, true, false}, {5, false, false}, {7, true, true},
                        {10, false, true}, {3, false, true}, {11, false, true}, {0, false, true}};
  auto* cascade = Child<QComboBox>(*page, "cascade");
  auto* dew = Child<QCheckBox>(*page, "dewOverride");
  auto* offset = Child<QLineEdit>(*page, "dewOffset");
  for (const Case& c : cases) {
    page->SelectControllerType(c.type);
    dew->setChecked(c.dew);
    EXPECT_EQ(cascade->isEnabled(), c.cascade) << c.type;
    EXPECT_EQ(!dew->isHidden(), c.dew) << c.type;
    EXPECT_EQ(!offset->isHidden(), c.dew) << c.type;   // checked where offered
  }
  // Hidden for the F4P: the override is cleared.
  page->SelectControllerType(10);
  dew->setChecked(true);
  page->SelectControllerType(4);
  EXPECT_FALSE(dew->isChecked());
}

TEST_F(DialogTest, UnknownStoredControllerSelectsNothing) {
  // Stored type 12 matches no entry, so the list selects nothing and the page reports -1.
  Ini().WriteInt("Communication", "Controller Type", 12);
  auto page = Page();
  EXPECT_EQ(Child<QComboBox>(*page, "controllerType")->currentIndex(), -1);
  EXPECT_EQ(page->selectedControllerType(), -1);
}

TEST_F(DialogTest, ApplyWritesTheKeysAndAsksForANewDriver) {
  auto page = Page();
  page->SelectControllerType(10);   // Tira
  Child<QComboBox>(*page, "commPort")->setCurrentText("/dev/ttyS1");
  Child<QLineEdit>(*page, "ioUpdateRate")->setText("20000");
  Child<QComboBox>(*page, "parity")->setCurrentIndex(1);   // Even
  Child<QComboBox>(*page, "vib1")->setCurrentIndex(2);
  Child<QCheckBox>(*page, "dewOverride")->setChecked(true);
  Child<QLineEdit>(*page, "dewOffset")->setText("1.5");
  ASSERT_TRUE(page->Apply());
  EXPECT_EQ(recreated, std::vector<bool>{true});
  EXPECT_EQ(Key("Communication", "Controller Type"), "10");
  // /dev/ttyS1 is the second hooked serial device, stored as port "2". Parity index 1 is stored as
  // "e".
  EXPECT_EQ(Key("Communication", "Comm Port"), "2");
  EXPECT_EQ(Key("Communication", "Parity"), "e");
  EXPECT_EQ(Key("Communication", "BaudRate"), "9600");
  EXPECT_EQ(Key("Communication", "ByteSize"), "8");
  EXPECT_EQ(Key("Communication", "StopBits"), "1");
  // An update rate of 20000 is stored and passed on as 10000. Index 2 of vib1 stores the second
  // hooked device, and the untouched vib0 is written empty.
  EXPECT_EQ(Key("System Parameters", "IO Update Rate"), "10000");
  EXPECT_EQ(ioRate, 10000);
  EXPECT_EQ(Key("System Parameters", "VIB1"), "cDAQ1Mod2");
  EXPECT_EQ(Key("System Parameters", "VIB0"), "");
  EXPECT_EQ(Key("System Parameters", "Dew Override"), "1");
  EXPECT_EQ(Key("System Parameters", "Dew Offset"), "1.500000");
  // Type 10's cascade box is disabled, so no cascade key is written.
  EXPECT_FALSE(Key("Communication", "UseDeviationCascade"));

  // Nothing changed since: nothing written.
  EXPECT_FALSE(page->Apply());
  EXPECT_EQ(recreated.size(), 1u);
}

// Changing only the baud rate asks to keep the driver (false). The rate -5 is stored as "0", and
// the untouched port is not written at all.
TEST_F(DialogTest, OnlyTheLineSettingsChangedKeepsTheDriver) {
  Ini().WriteInt("Communication", "Controller Type", 2);
  auto page = Page();
  Child<QComboBox>(*page, "baudRate")->setEditText("19200");
  Child<QLineEdit>(*page, "ioUpdateRate")->setText("-5");
  ASSERT_TRUE(page->Apply());
  EXPECT_EQ(recreated, std::vector<bool>{false});
  EXPECT_EQ(Key("Communication", "BaudRate"), "19200");
  EXPECT_EQ(Key("System Parameters", "IO Update Rate"), "0");
  EXPECT_FALSE(Key("Communication", "Comm Port"));   // port untouched
}

TEST_F(DialogTest, CascadeChangeIsWrittenAndAsksForANewDriver) {
  Ini().WriteInt("Communication", "Controller Type", 2);
  auto page = Page();
  auto* cascade = Child<QComboBox>(*page, "cascade");
  // A missing UseDeviationCascade key shows as index 0. Choosing 1 writes "1" and asks for a new
  // driver while the type stays as stored.
  EXPECT_EQ(cascade->currentIndex(), 0);   // absent: shown as 0
  cascade->setCurrentIndex(1);
  ASSERT_TRUE(page->Apply());
  EXPECT_EQ(recreated, std::vector<bool>{true});
  EXPECT_EQ(Key("Communication", "UseDeviationCascade"), "1");
  EXPECT_EQ(Key("Communication", "Controller Type"), "2");   // unchanged
}

TEST_F(DialogTest, TypedDevicePathIsStoredAndNonsenseRefused) {
  auto page = Page();
  auto* port = Child<QComboBox>(*page, "commPort");
  // Text with a newline is refused with one "Error" prompt, and no key is written, not even the
  // controller type. An ordinary device path is then stored under "Comm Device".
  port->setEditText("rm -rf /\nController Type=3");
  EXPECT_FALSE(page->Apply());
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].caption, "Error");
  EXPECT_FALSE(Key("Communication", "Controller Type"));
  port->setEditText("/dev/ttyACM0");
  ASSERT_TRUE(page->Apply());
  EXPECT_EQ(Key("Communication", "Comm Device"), "/dev/ttyACM0");
}

TEST_F(DialogTest, SimulatedVibrationDeviceChoosesTheSimulatedController) {
  auto page = Page();
  Child<QComboBox>(*page, "vib2")->setCurrentIndex(1);
  auto* vib0 = Child<QComboBox>(*page, "vib0");
  // Choosing the simulated device in vib0 switches the selected type to 3 and resets vib2 back to
  // index 0.
  vib0->setCurrentIndex(vib0->findData(kSimulatedDeviceValue));
  EXPECT_EQ(page->selectedControllerType(), 3);
  EXPECT_EQ(Child<QComboBox>(*page, "vib2")->currentIndex(), 0);
}

// --- start offset ---

TEST_F(DialogTest, StartOffsetShowsTheLastRunTimeAndReadsTypedTimes) {
  // 5400 seconds shows as 01:30:00. A bare "90" also gives 5400, so a plain number is read as
  // minutes; "1d 2h" is 86400 + 7200 = 93600.
  CChamberStartOffset dialog(5400, prompt);
  auto* text = Child<QLineEdit>(dialog, "offset");
  EXPECT_EQ(text->text(), "01:30:00");
  struct Case { const char* typed; std::int64_t seconds; };
  const Case cases[] = {{"1:30:00", 5400}, {"90", 5400}, {"1d 2h", 93600}, {"45s", 45}};
  for (const Case& c : cases) {
    text->setText(c.typed);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.typed;
    EXPECT_EQ(dialog.offsetSeconds(), c.seconds) << c.typed;
    // The result is reset after each case so the next accept must set Accepted again on its own.
    dialog.setResult(QDialog::Rejected);
  }
  // Text that is no time keeps the dialog rejected with one "Error" prompt.
  text->setText("soon");
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].caption, "Error");
}

TEST_F(DialogTest, ClearDataAsksAndOnOkStartsFromZero) {
  CChamberStartOffset dialog(100000, prompt);
  // 100000 seconds is one day (86400) plus 13600, that is 03:46:40.
  EXPECT_EQ(Child<QLineEdit>(dialog, "offset")->text(), "1 Days 03:46:40");
  auto* clear = Child<QPushButton>(dialog, "clearData");
  // The recorded answers are consumed in order. Cancel leaves the dialog rejected; Ok accepts it
  // with a zero offset, and both clicks ask the same topmost OK/Cancel question.
  prompt.answers = {platform::Answer::Cancel, platform::Answer::Ok};
  clear->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  clear->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.offsetSeconds(), 0);
  ASSERT_EQ(prompt.messages.size(), 2u);
  EXPECT_EQ(prompt.messages[0].text, "Are you sure you want to clear the data?\n");
  EXPECT_EQ(prompt.messages[0].caption, "Last Warning");
  EXPECT_EQ(prompt.messages[0].buttons, platform::Buttons::OkCancel);
  EXPECT_TRUE(prompt.messages[0].topmost);
}

// --- manual edit ---

class FakeCore : public ManualEditCore {
 public:
  // Linear in humidity: at 25 degrees and 50 %, 25 - 50 / 5 = 15. Apply only records the answers
  // so tests can inspect them.
  float DewPoint(float t, float rh) const override { return t - (100.0f - rh) / 5.0f; }
  void Apply(const ManualEditAnswers& a) override { applied.push_back(a); }
  std::vector<ManualEditAnswers> applied;
};

TEST(ManualEditInput, SetPointTexts) {
  struct Case { const char* text; float value; };
  // Text starting with "off" in any case, after trimming, gives -299.9. Numbers are clamped to
  // ±9999.9, and text that is no number gives 0.
  const Case cases[] = {{"OFF", -299.9f}, {" off ", -299.9f}, {"Off now", -299.9f}, {"25.5", 25.5f},
                        {"20000", 9999.9f}, {"-1e9", -9999.9f}, {"abc", 0.0f}, {"", 0.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(ParseSetPointText(c.text), c.value) << c.text;
}

class ManualEditTest : public DialogTest {
 protected:
  // Three set points with vibration off and humidity on. Only temperature has a rate limit (2),
  // and events 1 and 3 are set (0b101); the dew mode varies per test.
  ManualEditState State(int dewMode) {
    ManualEditState s;
    s.setPoints = {"25.0", "50.0", "OFF"};
    s.rates = {0.0, 0.0, 0.0};
    s.rateLimits = {2.0, 0.0, 0.0};
    s.eventCount = 12;
    s.events = 0b101;
    s.hasHumidity = true;
    s.hasVibration = false;
    s.dewMode = dewMode;
    s.dewOffset = 1.0;
    return s;
  }
  FakeCore core;
};

TEST_F(ManualEditTest, TooCloseToTheDewPointIsRefusedInHoldAndRaiseModes) {
  // Modes 2 and 3 refuse the combination with one error prompt and never call Apply.
  for (int mode : {2, 3}) {
    prompt.messages.clear();
    CChamberEdit dialog(State(mode), iniPath, prompt, core);
    // Dew point of 20 at 98 % is 19.6 (fake); 20 < 19.6 + 1.
    Child<QLineEdit>(dialog, "temperatureSetPoint")->setText("20");
    Child<QLineEdit>(dialog, "humiditySetPoint")->setText("98");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << mode;
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].text, "This temperature and humidity combination is too close to the dew point");
    EXPECT_EQ(prompt.messages[0].caption, "Error");
  }
  EXPECT_TRUE(core.applied.empty());
}

TEST_F(ManualEditTest, WarnModeGoesOnAndOffSkipsTheCheck) {
  // Mode 1 accepts the too-close combination after one prompt. In mode 2 a temperature of OFF
  // skips the check, so the message count stays at 1.
  CChamberEdit warn(State(1), iniPath, prompt, core);
  Child<QLineEdit>(warn, "temperatureSetPoint")->setText("20");
  Child<QLineEdit>(warn, "humiditySetPoint")->setText("98");
  warn.accept();
  EXPECT_EQ(warn.result(), QDialog::Accepted);
  EXPECT_EQ(prompt.messages.size(), 1u);

  CChamberEdit off(State(2), iniPath, prompt, core);
  Child<QLineEdit>(off, "temperatureSetPoint")->setText("OFF");
  Child<QLineEdit>(off, "humiditySetPoint")->setText("98");
  off.accept();
  EXPECT_EQ(off.result(), QDialog::Accepted);
  EXPECT_EQ(prompt.messages.size(), 1u);
}

TEST_F(ManualEditTest, AnswersCarryChangesRatesAndEvents) {
  CChamberEdit dialog(State(0), iniPath, prompt, core);
  EXPECT_FALSE(Child<QLineEdit>(dialog, "vibrationSetPoint")->isEnabled());
  Child<QLineEdit>(dialog, "temperatureSetPoint")->setText("80");
  // A rate of 5 is cut to the limit of 2; the field shows "2.0" and the setting stores "2.0".
  Child<QLineEdit>(dialog, "temperatureRate")->setText("5");    // limit 2
  Child<QLineEdit>(dialog, "humidityRate")->setText("0.5");
  Child<QCheckBox>(dialog, "event1")->setChecked(false);
  Child<QCheckBox>(dialog, "event12")->setChecked(true);
  dialog.accept();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  ASSERT_EQ(core.applied.size(), 1u);
  const ManualEditAnswers& a = core.applied[0];
  // Only temperature counts as changed. Unchecking event 1 and checking event 12 turns 0b101 into
  // 0b100000000100: bit 0 cleared, bit 2 kept, bit 11 set. The untouched vibration rate is not
  // written.
  EXPECT_EQ(a.changed, (std::array<bool, 3>{true, false, false}));
  EXPECT_EQ(a.setPoints[0], "80");
  EXPECT_DOUBLE_EQ(a.rates[0], 2.0);
  EXPECT_DOUBLE_EQ(a.rates[1], 0.5);
  EXPECT_EQ(a.events, 0b100000000100);
  EXPECT_EQ(Child<QLineEdit>(dialog, "temperatureRate")->text(), "2.0");
  EXPECT_EQ(Key("Manual Edit", "TemperatureRate"), "2.0");
  EXPECT_EQ(Key("Manual Edit", "HumidityRate"), "0.5");
  EXPECT_FALSE(Key("Manual Edit", "VibrationRate"));
}

TEST_F(ManualEditTest, StateComesFromTheEngineAndTheSettings) {
  // A stopped engine reports its set points as "OFF". The temperature rate falls back to its limit
  // of 3 instead of the manual 7, while the humidity rate takes the manual 0.5.
  auto doc = chamber::CreateChamberDoc(chamber::ChamberDocContext{});
  doc->eventCount = 4;
  doc->hasVibration = 1;
  chamber::SetFixedText(doc->auxLabels[0], "Door");
  platform::VirtualClock clock;
  chamber::RunEngine engine(*doc, clock, prompt, chamber::RunSettings{});
  config::GlobalSettings settings;
  settings.temperatureRateLimit = 3.0;
  settings.manualTemperatureRate = 7.0;
  settings.manualHumidityRate = 0.5;
  settings.dewOverride = 2;
  const ManualEditState state = ManualEditStateFrom(engine, settings);
  EXPECT_EQ(state.setPoints[0], "OFF");   // stopped: set points off
  EXPECT_DOUBLE_EQ(state.rates[0], 3.0);
  EXPECT_DOUBLE_EQ(state.rates[1], 0.5);
  EXPECT_EQ(state.eventCount, 4);
  EXPECT_EQ(state.eventLabels[0], "Door");
  EXPECT_TRUE(state.hasVibration);
  EXPECT_EQ(state.dewMode, 2);
}

TEST_F(DialogTest, GraphColorsOffersEveryKeyAndChangesOnlyWhatWasTouched) {
  config::GraphColors stored;
  // The out-of-palette 99 must survive colors() unchanged, while only the touched demand line
  // moves from 10 to 12.
  stored.variableLines[3] = 99;   // a number outside the palette, written by hand
  CGraphColors dialog(stored);
  for (const char* key : {"Main Graph Color", "Demand Line", "Variable 16 Line", "Bottom Data Field 12", "Abort Lines"}) {
    EXPECT_NE(dialog.choice(key), nullptr) << key;
  }
  QComboBox* demand = dialog.choice("Demand Line");
  ASSERT_NE(demand, nullptr);
  EXPECT_EQ(demand->currentData().toInt(), 10);
  demand->setCurrentIndex(demand->findData(12));
  const config::GraphColors chosen = dialog.colors();
  EXPECT_EQ(chosen.demandLine, 12);
  EXPECT_EQ(chosen.variableLines[3], 99) << "kept, not turned into another colour";
  EXPECT_EQ(chosen.variableLines[0], stored.variableLines[0]);
  EXPECT_EQ(chosen.controlLine, stored.controlLine);
}

// The PID window against a simulated chamber's worker, which services the table events.
class PidWindowTest : public DialogTest {
 protected:
  PidWindowTest() {
    clock.Release();   // the simulated chamber's pacing does not wait
    context.iniFile = iniPath;
    context.programFolder = folder.path();
    context.clock = &clock;
  }
  // Stops the simulated driver's worker before the fixture's members are destroyed.
  ~PidWindowTest() override { driver.Stop(); }

  platform::VirtualClock clock;
  controllers::ControllerContext context;
  controllers::CSimulated driver{context};
};

TEST_F(PidWindowTest, ReadFillsTheTableAndWriteHandsItToTheController) {
  driver.Start();   // the simulated chamber has cascade control
  CControllerPid window(driver, prompt);
  EXPECT_TRUE(window.cascadeHigh()->isVisibleTo(&window));
  // What the controller answers to a read.
  driver.pidP[2] = 12.5f;
  driver.pidD[6] = 0.25f;
  driver.cascadeLow = -40.0f;
  window.Read();
  ASSERT_TRUE(kelvora::testing::RunEventsUntil([&] { return window.statusText().startsWith("Read from"); }));
  EXPECT_EQ(window.table()->item(2, 0)->text(), "12.5");
  EXPECT_EQ(window.table()->item(6, 2)->text(), "0.25");
  EXPECT_EQ(window.cascadeLow()->text(), "-40");

  window.table()->item(0, 1)->setText("300");
  window.cascadeHigh()->setText(" 150.5 ");
  // Write hands over the whole table, so pidP[2] keeps the 12.5 read earlier. The cascade high
  // text is trimmed before parsing, and the wait on pidValid shows the worker took up the write.
  ASSERT_TRUE(window.Write());
  EXPECT_FLOAT_EQ(driver.pidI[0].load(), 300.0f);
  EXPECT_FLOAT_EQ(driver.cascadeHigh.load(), 150.5f);
  EXPECT_FLOAT_EQ(driver.pidP[2].load(), 12.5f);
  ASSERT_TRUE(kelvora::testing::RunEventsUntil([&] { return driver.pidValid.load() == 1; }));
}

TEST_F(PidWindowTest, AFieldThatIsNotANumberWritesNothing) {
  driver.Start();
  driver.hasCascade = 0;   // as a controller without cascade control reports
  CControllerPid window(driver, prompt);
  EXPECT_FALSE(window.cascadeHigh()->isVisibleTo(&window)) << "no cascade control on this controller";
  // Empty, letters, an overflowing exponent and a comma decimal are each refused. Even the valid
  // "7" in another cell is not handed over.
  for (const char* bad : {"", "abc", "1e999", "12,5"}) {
    window.table()->item(1, 0)->setText("7");
    window.table()->item(4, 2)->setText(bad);
    prompt.messages.clear();
    EXPECT_FALSE(window.Write()) << bad;
    ASSERT_EQ(prompt.messages.size(), 1u) << bad;
    // Cell (4, 2) is named "Set 5, Rate", so row numbers in the message start at 1.
    EXPECT_EQ(prompt.messages[0].text, "Set 5, Rate: please enter a number.");
    EXPECT_FLOAT_EQ(driver.pidP[1].load(), 0.0f) << "nothing handed over";
  }
}

TEST_F(DialogTest, GraphSelectionEditsEveryFieldAndRefusesALimitThatIsNotANumber) {
  GraphSettings start;
  start.yMaximum = 80.0;
  CChamberGraphSelection dialog(start, prompt);
  // Every kind but the displacement waveform is offered, each one enabled.
  auto* model = qobject_cast<QStandardItemModel*>(dialog.kindBox()->model());
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(dialog.kindBox()->count(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(model->item(i)->isEnabled()) << i;
  // limitField(3) shows the Y maximum and limitField(2) the Y minimum. Kind index 1 maps to
  // kHumidityGraph.
  EXPECT_EQ(dialog.kindBox()->itemData(7).toInt(), 707);
  EXPECT_EQ(dialog.limitField(3)->text(), "80");

  dialog.kindBox()->setCurrentIndex(1);
  dialog.channelBox(2)->setChecked(false);
  dialog.logBox(true)->setChecked(true);
  dialog.legendField(0)->setText("Chamber 4");
  dialog.limitField(2)->setText("x");
  dialog.accept();
  // A refused limit keeps the dialog open (result 0) with one prompt. Fixing the field and
  // accepting again returns settings in which the untouched Y maximum stays 80.
  EXPECT_EQ(dialog.result(), 0) << "still open";
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].text, "Y minimum: please enter a number.");

  dialog.limitField(2)->setText("0.5");
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  const GraphSettings& s = dialog.settings();
  EXPECT_EQ(s.kind, kHumidityGraph);
  EXPECT_FALSE(s.channels[2]);
  EXPECT_TRUE(s.channels[3]);
  EXPECT_TRUE(s.logY);
  EXPECT_FALSE(s.logX);
  EXPECT_DOUBLE_EQ(s.yMinimum, 0.5);
  EXPECT_DOUBLE_EQ(s.yMaximum, 80.0);
  EXPECT_EQ(s.legend[0], "Chamber 4");
}

}  // namespace
}  // namespace kelvora::ui
