// The Configuration sheet offscreen: each page reads a hand-written chamber.ini, writes
// its keys with their formats and ranges, publishes what it applied, and is refused to
// an operator without the level its check asks for.
#include <QTabWidget>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QComboBox>
#include <optional>

#include "QtTestApp.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "security/Security.h"
#include "support/TempFolder.h"
#include "ui/config/CConfigurationSheet.h"
#include "ui/dialogs/CParameters.h"
#include "ui/dialogs/CRemoteInput.h"

namespace kelvora::ui {
namespace {

class ConfigurationSheet : public ::testing::Test {
 protected:
  // Runs before any sheet is built, so each widget the tests create has a Qt application behind
  // it.
  ConfigurationSheet() { kelvora::testing::TestApplication(); }

  // Builds a new IniFile on every call, so Key reads chamber.ini as the sheet last left it and not
  // a copy taken earlier.
  platform::IniFile Ini() const { return platform::IniFile(iniPath); }
  std::optional<std::string> Key(const char* section, const char* key) const { return Ini().Find(section, key); }
  // Replaces chamber.ini outright; the tests write it with \r\n line ends.
  void Write(const std::string& text) { test::WriteBytes(folder / "chamber.ini", text); }

  // Units and calibration are loaded into link from the file as it stands now, so a test must
  // Write before it calls Sheet. Every call re-sets the three callbacks, so a sheet built later in
  // a test publishes into the same fixture fields as the first one.
  std::unique_ptr<CConfigurationSheet> Sheet(ConfigPageId start) {
    link.unitChoices = config::LoadUnits(Ini());
    config::LoadCalibration(Ini(), link.calibration);
    link.labelsApplied = [this](const chamber::ChannelLabels& l) { labels = l; };
    link.unitsApplied = [this](const config::UnitChoices& c, const config::UnitFactors& f) {
      choices = c;
      factors = f;
    };
    // Only calibration publications are counted; label and unit publications are checked through
    // the optionals they fill.
    link.calibrationApplied = [this](const config::Calibration& c, bool iepe) {
      calibration = c;
      iepeChanged = iepe;
      ++publications;
    };
    ParametersHooks hooks;
    // Two fixed port names, so the Parameters page does not depend on the ports of the machine
    // running the test.
    hooks.serialDevices = [] { return std::vector<std::string>{"/dev/ttyS0", "/dev/ttyS1"}; };
    return std::make_unique<CConfigurationSheet>(iniPath, prompt, link, hooks, start);
  }

  // Types into a field as the operator would.
  static void Type(QWidget& sheet, const char* name, const QString& text) {
    // findChild searches every page of the sheet, so a field can be typed into whichever page the
    // sheet opened on.
    auto* field = sheet.findChild<QLineEdit*>(name);
    ASSERT_NE(field, nullptr) << name;
    field->setText(text);
    // QLineEdit::setText does not emit textEdited, which Qt emits only for user edits; it is
    // emitted here so pages that watch edits see the change.
    emit field->textEdited(text);
  }
  static QString Text(QWidget& sheet, const char* name) {
    auto* field = sheet.findChild<QLineEdit*>(name);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions returning
    // void.
    EXPECT_NE(field, nullptr) << name;
    return field ? field->text() : QString();
  }
  // Returns an empty string when no message has been shown.
  std::string LastMessage() const { return prompt.messages.empty() ? std::string() : prompt.messages.back().text; }

  // Declared before iniPath, so the folder exists when iniPath is built from it; members are
  // initialised in declaration order.
  test::TempFolder folder;
  std::string iniPath = (folder.path() / "chamber.ini").string();
  platform::RecordingPrompt prompt;
  ConfigSheetLink link;
  std::optional<chamber::ChannelLabels> labels;
  std::optional<config::UnitChoices> choices;
  config::UnitFactors factors;
  std::optional<config::Calibration> calibration;
  bool iepeChanged = false;
  int publications = 0;
};

TEST_F(ConfigurationSheet, OpensOnThePageEachCommandNames) {
  for (ConfigPageId id : {ConfigPageId::Parameters, ConfigPageId::ChannelLabels, ConfigPageId::SystemCalibration,
                          ConfigPageId::TemperatureCalibration, ConfigPageId::AccelSensitivity, ConfigPageId::Units}) {
    auto sheet = Sheet(id);
    // Casting the id to int makes a failure name the page it was for.
    ASSERT_NE(sheet->page(id), nullptr) << static_cast<int>(id);
    EXPECT_EQ(sheet->currentPage(), sheet->page(id)) << static_cast<int>(id);
    EXPECT_EQ(sheet->windowTitle(), "Configuration");
  }
  // The Remote Inputs page is remote control's own page in the sheet.
  auto sheet = Sheet(ConfigPageId::RemoteInputs);
  // The tab widget is found by its object name, so renaming it in the sheet breaks this lookup.
  auto* tabs = sheet->findChild<QTabWidget*>("configurationPages");
  ASSERT_NE(tabs, nullptr);
  EXPECT_NE(tabs->currentWidget()->findChild<CRemoteInput*>(), nullptr);
  EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "Remote Inputs");
  // Nothing changed: OK writes nothing and publishes nothing.
  EXPECT_TRUE(sheet->ApplyAll());
  EXPECT_EQ(publications, 0);
  EXPECT_FALSE(labels);
}

// No Labels keys for Temp2 or Aux32, so the fields show their defaults, "Air" and "CH32".
TEST_F(ConfigurationSheet, ChannelLabelsRoundTripAndReachTheOwner) {
  Write("[Labels]\r\nVib3=Table Y\r\nTemp1=DUT\r\n");
  auto sheet = Sheet(ConfigPageId::ChannelLabels);
  EXPECT_EQ(Text(*sheet, "Vib3"), "Table Y");
  EXPECT_EQ(Text(*sheet, "Temp1"), "DUT");
  EXPECT_EQ(Text(*sheet, "Temp2"), "Air");
  EXPECT_EQ(Text(*sheet, "Aux32"), "CH32");
  Type(*sheet, "Vib3", "Shaker head");
  Type(*sheet, "Aux2", QString::fromUtf8("Gebläse"));
  ASSERT_TRUE(sheet->ApplyAll());
  EXPECT_EQ(Key("Labels", "Vib3"), "Shaker head");
  // The typed text arrives as UTF-8 and is stored as the single byte 0xE4 for the umlaut.
  EXPECT_EQ(Key("Labels", "Aux2"), "Gebl\xE4se") << "Windows-1252 in the file";
  EXPECT_EQ(Key("Labels", "Temp1"), "DUT");
  ASSERT_TRUE(labels);
  // Channel arrays are zero-based: index 2 is Vib3.
  EXPECT_EQ(labels->vibration[2], "Shaker head");
  // Labels publish through labelsApplied alone, so the calibration count stays at zero.
  EXPECT_EQ(publications, 0);
}

TEST_F(ConfigurationSheet, UnitsPageWritesTheChoicesAndHandsOverTheNewFactors) {
  Write("[Units]\r\nAcceleration=0\r\nTemperature=1\r\nCustomVelocityConversion=0.0254\r\n");
  auto sheet = Sheet(ConfigPageId::Units);
  // Each quantity's button group is named "units" followed by the integer value of its Quantity,
  // and each button's id is the number stored in the file.
  auto* acceleration = sheet->findChild<QButtonGroup*>(QString("units%1").arg(static_cast<int>(config::Quantity::Acceleration)));
  auto* temperature = sheet->findChild<QButtonGroup*>(QString("units%1").arg(static_cast<int>(config::Quantity::Temperature)));
  ASSERT_NE(acceleration, nullptr);
  ASSERT_NE(temperature, nullptr);
  EXPECT_EQ(acceleration->checkedId(), 0);
  EXPECT_EQ(temperature->checkedId(), 1);
  EXPECT_EQ(acceleration->button(0)->text(), QString::fromUtf8("m/s²"));
  EXPECT_EQ(Text(*sheet, QString("customConversion%1").arg(static_cast<int>(config::Quantity::Velocity)).toUtf8()),
            "0.0254");

  acceleration->button(4)->click();   // G
  sheet->findChild<QCheckBox*>("plainSquares")->click();
  ASSERT_TRUE(sheet->ApplyAll());
  EXPECT_EQ(Key("Units", "Acceleration"), "4");
  EXPECT_EQ(Key("Units", "Temperature"), "1");
  EXPECT_EQ(Key("Units", "UseSquareSymbol"), "0");
  // The custom conversion is written back in the form it was read, "0.0254", not with six
  // decimals.
  EXPECT_EQ(Key("Units", "CustomVelocityConversion"), "0.0254");
  ASSERT_TRUE(choices);
  EXPECT_EQ(choices->acceleration, 4);
  EXPECT_DOUBLE_EQ(factors.acceleration, 1.0);
  EXPECT_EQ(factors.Name(config::Quantity::Temperature), "deg. F");
}

TEST_F(ConfigurationSheet, UnitsPageRefusesEveryChangeWhileATestIsBeingDefined) {
  Write("[Units]\r\nAcceleration=0\r\n");
  // While this returns true, the units page takes no edits.
  link.defineTestOpen = [] { return true; };
  auto sheet = Sheet(ConfigPageId::Units);
  auto* acceleration = sheet->findChild<QButtonGroup*>(QString("units%1").arg(static_cast<int>(config::Quantity::Acceleration)));
  acceleration->button(3)->click();
  acceleration->button(4)->click();
  Type(*sheet, QString("customName%1").arg(static_cast<int>(config::Quantity::Humidity)).toUtf8(), "g/kg");
  // Three edits were tried; each is undone on the spot, yet only one message is shown.
  EXPECT_EQ(acceleration->checkedId(), 0) << "the stored choice stays";
  EXPECT_EQ(Text(*sheet, QString("customName%1").arg(static_cast<int>(config::Quantity::Humidity)).toUtf8()), "%");
  ASSERT_EQ(prompt.messages.size(), 1u) << "said once per opening";
  EXPECT_EQ(prompt.messages[0].text, "You cannot change the units selection\nwhile a Define Test dialog is open.");
  EXPECT_EQ(prompt.messages[0].caption, "Error");
  // Because the page records no change, ApplyAll writes no units key and unitsApplied never fires.
  EXPECT_FALSE(sheet->page(ConfigPageId::Units)->changed());
  EXPECT_TRUE(sheet->ApplyAll());
  EXPECT_FALSE(choices);
  EXPECT_EQ(Key("Units", "Acceleration"), "0");
}

TEST_F(ConfigurationSheet, SystemCalibrationChecksItsRangesAndPublishes) {
  Write("[System Calibration]\r\nGain Ch2=1.05\r\nOffset Ch16=-3\r\nOutput Gain Ch2=2.5\r\n");
  auto sheet = Sheet(ConfigPageId::SystemCalibration);
  // Calibration values are shown with six decimals whatever the file held.
  EXPECT_EQ(Text(*sheet, "inputGain2"), "1.050000");
  EXPECT_EQ(Text(*sheet, "inputOffset16"), "-3.000000");
  EXPECT_EQ(Text(*sheet, "outputGain2"), "2.500000");
  // Only outputs 1 and 2 have fields.
  EXPECT_EQ(sheet->findChild<QLineEdit*>("outputGain3"), nullptr) << "two analog outputs";

  struct Case { const char* field; const char* text; const char* message; };
  // Each case is one value just outside a range, plus a comma decimal refused as not a number at
  // all.
  for (const Case c : {Case{"inputGain2", "1.15", "Please enter a number between 0.9 and 1.1."},
                       Case{"inputOffset4", "-50.5", "Please enter a number between -50 and 50."},
                       Case{"outputGain1", "0.05", "Please enter a number between 0.1 and 100."},
                       Case{"outputOffset2", "5000.1", "Please enter a number between -5000 and 5000."},
                       Case{"inputGain7", "1,0", "Please enter a number."}}) {
    auto again = Sheet(ConfigPageId::Parameters);
    Type(*again, c.field, c.text);
    EXPECT_FALSE(again->ApplyAll()) << c.field;
    EXPECT_EQ(LastMessage(), c.message) << c.field;
    EXPECT_EQ(again->currentPage(), again->page(ConfigPageId::SystemCalibration)) << "the sheet shows the page";
  }
  // After five refusals the file still holds the hand-written "1.05".
  EXPECT_EQ(Key("System Calibration", "Gain Ch2"), "1.05") << "a refused page writes nothing";
  EXPECT_EQ(publications, 0);

  // The first sheet, built before the loop, still holds the values it read and now takes two
  // values inside their ranges.
  Type(*sheet, "inputGain2", "1.08");
  Type(*sheet, "outputOffset1", "-12.5");
  ASSERT_TRUE(sheet->ApplyAll());
  EXPECT_EQ(Key("System Calibration", "Gain Ch2"), "1.080000");
  // Offset Ch16 was not edited, yet it is rewritten in six-decimal form: the page writes every key
  // it shows.
  EXPECT_EQ(Key("System Calibration", "Offset Ch16"), "-3.000000");
  EXPECT_EQ(Key("System Calibration", "Output Offset Ch1"), "-12.500000");
  ASSERT_TRUE(calibration);
  // Zero-based again: gain[1] is channel 2 and outputOffset[0] is output 1.
  EXPECT_DOUBLE_EQ(calibration->gain[1], 1.08);
  EXPECT_DOUBLE_EQ(calibration->outputOffset[0], -12.5);
  EXPECT_EQ(publications, 1);
}

TEST_F(ConfigurationSheet, InputCalibrationTakesAOneVoltSourceOnlyWithADevice) {
  Write("[System Calibration]\r\nmV Sensitivity Ch1=1000\r\nmV Sensitivity Ch2=1000\r\n");
  {
    // Without a vibrationRms hook the calibrate buttons are disabled.
    auto without = Sheet(ConfigPageId::SystemCalibration);
    EXPECT_FALSE(without->findChild<QPushButton*>("calibrate1")->isEnabled());
  }
  double rms = 1.05;
  link.vibrationRms = [&rms](int) { return std::optional<double>(rms); };
  // Only channel index 0 counts as enabled, so calibrate2 answers "Channel2 not ACTIVE." and
  // changes nothing.
  link.vibrationChannelEnabled = [](int channel) { return channel == 0; };
  auto sheet = Sheet(ConfigPageId::SystemCalibration);
  auto* calibrate1 = sheet->findChild<QPushButton*>("calibrate1");
  ASSERT_TRUE(calibrate1->isEnabled());
  // A reading of 1.05 Vrms from a channel at gain 1 gives gain 1.050000.
  calibrate1->click();
  EXPECT_EQ(Text(*sheet, "inputGain1"), "1.050000");
  sheet->findChild<QPushButton*>("calibrate2")->click();
  rms = 0.5;
  // A reading of 0.5 is refused with the notice, and the gain stays 1.050000.
  calibrate1->click();
  EXPECT_EQ(prompt.notices, (std::vector<std::string>{"Channel2 not ACTIVE.",
                                                      "Channel1 must be connected to 1.000Vrms Source"}));
  EXPECT_EQ(Text(*sheet, "inputGain1"), "1.050000");
  ASSERT_TRUE(sheet->ApplyAll());
  EXPECT_EQ(Key("System Calibration", "Gain Ch1"), "1.050000");

  // A reading of 1.15 is taken by the button and refused when the page is accepted.
  rms = 1.15 / 1.05;
  // The button multiplies the current gain by the reading: 1.05 × (1.15 / 1.05) = 1.15. That is
  // above the 1.1 limit, so the field takes it but ApplyAll refuses and the file keeps 1.050000.
  calibrate1->click();
  EXPECT_EQ(Text(*sheet, "inputGain1"), "1.150000");
  EXPECT_FALSE(sheet->ApplyAll());
  EXPECT_EQ(Key("System Calibration", "Gain Ch1"), "1.050000");
}

TEST_F(ConfigurationSheet, TemperatureCalculatorShowsTheStatedNumbersAndThePageWrites) {
  Write("[System Calibration]\r\nTemperature Offset Ch3=-2.5\r\n");
  auto sheet = Sheet(ConfigPageId::TemperatureCalibration);
  EXPECT_EQ(Text(*sheet, "temperatureOffset3"), "-2.500000");
  // Before any calculation the results show "1.0" and "0.0".
  EXPECT_EQ(Text(*sheet, "gainMultiplier"), "1.0");
  EXPECT_EQ(Text(*sheet, "offsetResult"), "0.0");
  Type(*sheet, "reading1", "1");
  Type(*sheet, "reading2", "99");
  auto* calculate = sheet->findChild<QPushButton*>("calculate");
  calculate->click();
  EXPECT_EQ(Text(*sheet, "gainMultiplier"), "0.98000");
  // The offset result carries a leading space, " 1.0", and the comparison depends on it.
  EXPECT_EQ(Text(*sheet, "offsetResult"), " 1.0");
  // Calculate stays disabled after a result until a reading is edited again.
  EXPECT_FALSE(calculate->isEnabled());
  EXPECT_FALSE(sheet->page(ConfigPageId::TemperatureCalibration)->changed()) << "results are only shown";
  // A second reading of 0 gives "N/A" for both results instead of a number.
  Type(*sheet, "reading2", "0");
  ASSERT_TRUE(calculate->isEnabled());
  calculate->click();
  EXPECT_EQ(Text(*sheet, "gainMultiplier"), "N/A");
  EXPECT_EQ(Text(*sheet, "offsetResult"), "N/A");

  // The calculated results are not copied into the channel fields; the operator types them in.
  Type(*sheet, "temperatureGain1", "0.98");
  Type(*sheet, "temperatureOffset1", "1.0");
  ASSERT_TRUE(sheet->ApplyAll());
  EXPECT_EQ(Key("System Calibration", "Temperature Gain Ch1"), "0.980000");
  EXPECT_EQ(Key("System Calibration", "Temperature Offset Ch3"), "-2.500000");
  ASSERT_TRUE(calibration);
  EXPECT_DOUBLE_EQ(calibration->temperatureGain[0], 0.98);
}

TEST_F(ConfigurationSheet, AccelerometerSensitivityAndOutputScaling) {
  Write("[System Calibration]\r\nmV Sensitivity Ch1=250\r\nICP Ch2=1\r\nSerial Number Ch3=SN 7\r\n"
        "Output G RMS 2=100\r\nOutput V 2=10\r\n");
  auto sheet = Sheet(ConfigPageId::AccelSensitivity);
  EXPECT_EQ(Text(*sheet, "sensitivity1"), "250");
  EXPECT_TRUE(sheet->findChild<QCheckBox*>("icp2")->isChecked());
  EXPECT_EQ(Text(*sheet, "serialNumber3"), "SN 7");
  // A sensitivity of 0 is not stored: the file keeps 250, rewritten as 250.000000, while the field
  // shows "250".
  Type(*sheet, "sensitivity1", "0");
  Type(*sheet, "calDate1", "2026-12-01");
  // A zero G RMS with a zero voltage is reported as "Invalid Output settings." ApplyAll still
  // returns true, and only the output scaling keeps its stored values.
  Type(*sheet, "outputGRms2", "0");
  Type(*sheet, "outputV2", "0");
  ASSERT_TRUE(sheet->ApplyAll());
  EXPECT_EQ(LastMessage(), "Invalid Output settings.");
  EXPECT_EQ(prompt.messages.back().caption, "Error");
  EXPECT_EQ(Key("System Calibration", "Output G RMS 2"), "100") << "the old scaling stays";
  EXPECT_EQ(Key("System Calibration", "mV Sensitivity Ch1"), "250.000000") << "0 keeps the previous value";
  EXPECT_EQ(Key("System Calibration", "Cal Date Ch1"), "2026-12-01");
  EXPECT_EQ(Text(*sheet, "sensitivity1"), "250");
  ASSERT_TRUE(calibration);
  EXPECT_FALSE(iepeChanged);
  // The stored scaling 100 G RMS to 10 V gives a slope of 10 / 100 = 0.1. The later case, with
  // Output V 1 = 1, gives (10 − 1) / 100 = 0.09 and an offset of 1.0.
  EXPECT_DOUBLE_EQ(calibration->outputScale.slope, 0.1);

  // Unchecking ICP on channel 2 writes "0" and sets the flag passed to calibrationApplied.
  sheet->findChild<QCheckBox*>("icp2")->click();
  Type(*sheet, "outputGRms2", "100");
  Type(*sheet, "outputV2", "10");
  Type(*sheet, "outputV1", "1");
  ASSERT_TRUE(sheet->ApplyAll());
  EXPECT_TRUE(iepeChanged);
  EXPECT_EQ(Key("System Calibration", "ICP Ch2"), "0");
  EXPECT_EQ(Key("System Calibration", "Output V 1"), "1.000000");
  EXPECT_DOUBLE_EQ(calibration->outputScale.slope, 0.09);
  EXPECT_DOUBLE_EQ(calibration->outputScale.offset, 1.0);
}

// Security with stored Shift Head and Section Head passwords, at "Operator".
class GuardedSheet : public ConfigurationSheet {
 protected:
  // A first Security stores the two passwords, and its messages are cleared. The one the sheet
  // uses is then built from the ini again and starts at Operator.
  GuardedSheet() {
    security::Security setup(Ini(), prompt);
    setup.ChangePassword(security::kLevelShiftHead, "", "Shift#1", "Shift#1");
    setup.ChangePassword(security::kLevelSectionHead, "", "Section#2", "Section#2");
    prompt.messages.clear();
    security = std::make_unique<security::Security>(Ini(), prompt);
    // Records each caption it is asked with and returns answer; nullopt stands for Cancel.
    security->SetPasswordEntry([this](const security::PasswordRequest& request) {
      requests.push_back(request.caption);
      return answer;
    });
    // Must be set before any Sheet call, since Sheet hands link to the new sheet.
    link.security = security.get();
  }
  std::unique_ptr<security::Security> security;
  std::optional<security::PasswordAnswer> answer;   // nullopt: Cancel
  std::vector<std::string> requests;
};

TEST_F(GuardedSheet, AnOperatorCannotChangeTheControllerOrItsCalibration) {
  ASSERT_EQ(security->Level(), security::kLevelOperator);
  struct Case { ConfigPageId page; const char* field; const char* text; const char* section; const char* key; };
  for (const Case c : {Case{ConfigPageId::Parameters, nullptr, nullptr, "Communication", "Controller Type"},
                       Case{ConfigPageId::SystemCalibration, "inputGain1", "1.01", "System Calibration", "Gain Ch1"},
                       Case{ConfigPageId::TemperatureCalibration, "temperatureGain1", "1.01", "System Calibration",
                            "Temperature Gain Ch1"},
                       Case{ConfigPageId::AccelSensitivity, "sensitivity1", "50", "System Calibration",
                            "mV Sensitivity Ch1"},
                       Case{ConfigPageId::ChannelLabels, "Temp1", "Oven", "Labels", "Temp1"}}) {
    // Each page is tried twice: once with Cancel and once with a Shift Head entry using the wrong
    // password.
    for (const auto& typed : {std::optional<security::PasswordAnswer>{},
                              std::optional<security::PasswordAnswer>{{security::kLevelShiftHead, "wrong"}}}) {
      answer = typed;
      auto sheet = Sheet(c.page);
      if (c.field) {
        Type(*sheet, c.field, c.text);
      } else {
        // The Parameters case has no field to type into; choosing controller type 10 is its
        // change.
        static_cast<CParameters*>(sheet->page(ConfigPageId::Parameters))->SelectControllerType(10);
      }
      EXPECT_FALSE(sheet->ApplyAll()) << c.key;
      // The hand-written file was never created, so a refused page leaves each key absent, not
      // empty.
      EXPECT_EQ(Key(c.section, c.key), std::nullopt) << c.key;
      EXPECT_EQ(sheet->currentPage(), sheet->page(c.page));
    }
  }
  // The first password request of the test was captioned "Enter Password".
  EXPECT_EQ(requests.front(), "Enter Password");
  EXPECT_EQ(publications, 0);
  EXPECT_EQ(security->Level(), security::kLevelOperator);
}

TEST_F(GuardedSheet, AShiftHeadChangesLabelsButOnlyASectionHeadCalibrates) {
  answer = security::PasswordAnswer{security::kLevelShiftHead, "Shift#1"};
  auto sheet = Sheet(ConfigPageId::SystemCalibration);
  // Temp1 is on the Labels page, though the sheet opened on System Calibration.
  Type(*sheet, "Temp1", "Oven");
  Type(*sheet, "inputGain1", "1.01");
  // The Shift Head password raises the level enough for labels, which are written, but not for
  // calibration, so ApplyAll stops there.
  EXPECT_FALSE(sheet->ApplyAll());
  EXPECT_EQ(security->Level(), security::kLevelShiftHead);
  EXPECT_EQ(Key("Labels", "Temp1"), "Oven") << "the page before the refused one is applied";
  EXPECT_EQ(Key("System Calibration", "Gain Ch1"), std::nullopt);
  EXPECT_EQ(sheet->currentPage(), sheet->page(ConfigPageId::SystemCalibration));

  // A second ApplyAll asks again. The Section Head answer raises the level, and the gain is
  // written.
  answer = security::PasswordAnswer{security::kLevelSectionHead, "Section#2"};
  EXPECT_TRUE(sheet->ApplyAll());
  EXPECT_EQ(Key("System Calibration", "Gain Ch1"), "1.010000");
  EXPECT_EQ(security->Level(), security::kLevelSectionHead);
}

}  // namespace
}  // namespace kelvora::ui
