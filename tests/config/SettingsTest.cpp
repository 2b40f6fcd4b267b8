/*
 * Checks how LoadGlobalSettings settles the program and data folders, which values it writes back
 * to the machine store or chamber.ini, and how each setting is defaulted, clamped or rejected. The
 * fixture points HOME inside a temporary root, so a derived data folder lands there. Its Load
 * helper stores the data folder in the machine store before each load, so the file written by Ini
 * is the one that gets read. Most tests write an ini, call Load and inspect the returned
 * GlobalSettings; others call LoadGlobalSettings directly to control the store or to pass a
 * data-folder override.
 */
#include "config/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "config/GraphColorKeys.h"
#include "platform/MachineStore.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

namespace kelvora::config {
namespace {

using platform::IniFile;
using platform::MachineStore;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

class SettingsTest : public ::testing::Test {
 protected:
  // The data folder must exist before Ini writes into it. HOME is set through env so that a store
  // without Data Path derives its folder under root instead of the real home.
  void SetUp() override {
    std::filesystem::create_directories(data());
    env.Set("HOME", (root / "home").string());
  }

  std::filesystem::path data() const { return root / "data"; }
  std::string dataFolder() const { return data().string() + "/"; }
  void Ini(const std::string& text) { WriteBytes(data() / "chamber.ini", text); }
  // A store that points at the test's data folder, as after a first start.
  LoadResult Load() {
    // Written on every call, so each load reads chamber.ini from this test's data folder, whatever
    // an earlier load stored.
    machine.SetString("", "Data Path", dataFolder());
    return LoadGlobalSettings(machine, kState);
  }
  IniFile ini() const { return IniFile(data() / "chamber.ini"); }

  static constexpr char kState[] = "/home/op/.local/state/kelvora";
  TempFolder root;
  // Declared after root because its path is built from root, and members are initialised in
  // declaration order.
  MachineStore machine{root / "config" / "machine.reg"};
  test::ScopedEnv env;
};

// An empty store takes the program folder from the state argument. It derives the data folder as
// HOME/Kelvora/, creates it and stores it.
TEST_F(SettingsTest, EmptyStoreLogsToTheStateFolderAndDerivesTheDataFolder) {
  const LoadResult first = LoadGlobalSettings(machine, kState);
  const std::string home = (root / "home").string();
  EXPECT_EQ(first.folders.program, "/home/op/.local/state/kelvora/");
  EXPECT_EQ(first.folders.data, home + "/Kelvora/");
  // The state folder is not written back, so it follows $XDG_STATE_HOME from then on;
  // the data folder is, as before.
  EXPECT_EQ(machine.GetString("", "System File Path"), std::nullopt);
  EXPECT_EQ(machine.GetString("", "Data Path"), home + "/Kelvora/");
  EXPECT_TRUE(std::filesystem::is_directory(home + "/Kelvora"));
  // Same store, another state folder: the program folder follows the new argument, while the data
  // folder now comes from the stored Data Path.
  const LoadResult second = LoadGlobalSettings(machine, "/var/lib/lab/kelvora");
  EXPECT_EQ(second.folders.program, "/var/lib/lab/kelvora/");
  EXPECT_EQ(second.folders.data, home + "/Kelvora/");
}

// Stored paths without a final slash gain one, so /srv/kelvora is returned as /srv/kelvora/, and
// chamber.ini is found inside the data folder.
TEST_F(SettingsTest, StoredFoldersWithoutFinalSlashWork) {
  machine.SetString("", "System File Path", "/srv/kelvora");
  machine.SetString("", "Data Path", data().string());
  Ini("[Labels]\r\nLoop1=Chamber\r\n");
  const LoadResult r = LoadGlobalSettings(machine, kState);
  EXPECT_EQ(r.folders.program, "/srv/kelvora/");
  EXPECT_EQ(r.folders.data, dataFolder());
  EXPECT_EQ(r.settings.loopLabels[0], "Chamber");
  EXPECT_EQ(ChamberIni(r.folders).path(), data() / "chamber.ini");
  // Found, not derived: nothing is written back.
  EXPECT_EQ(machine.GetString("", "Data Path"), data().string());
}

// The fourth argument replaces the stored Data Path for this load only. chamber.ini is read from
// the override, here with Dew Offset 1.5, and the store keeps /stored/data/.
TEST_F(SettingsTest, DataPathOverrideWinsAndIsNotStored) {
  machine.SetString("", "Data Path", "/stored/data/");
  const auto other = root / "other";
  std::filesystem::create_directories(other);
  WriteBytes(other / "chamber.ini", "[System Parameters]\r\nDew Offset=1.5\r\n");
  const LoadResult r = LoadGlobalSettings(machine, kState, other.string());
  EXPECT_EQ(r.folders.data, other.string() + "/");
  EXPECT_DOUBLE_EQ(r.settings.dewOffset, 1.5);
  EXPECT_EQ(machine.GetString("", "Data Path"), "/stored/data/");
  // Also with an empty store: the override is not written as the derived folder.
  MachineStore empty(root / "empty" / "machine.reg");
  LoadGlobalSettings(empty, kState, other.string());
  EXPECT_FALSE(empty.GetString("", "Data Path"));
}

// With no chamber.ini every field holds its default. Single values are checked as literals, and
// the arrays against a default-constructed GlobalSettings.
TEST_F(SettingsTest, MissingFileGivesEveryDefault) {
  const GlobalSettings s = Load().settings;
  const GlobalSettings d;
  EXPECT_EQ(s.vendor, 0);
  EXPECT_EQ(s.applicationName, "Kelvora");
  EXPECT_EQ(s.graphUpdateMs, 1000);
  EXPECT_EQ(s.remoteControlFile, "");
  EXPECT_EQ(s.loopLabels, d.loopLabels);
  EXPECT_EQ(s.graphColors.variableLines, d.graphColors.variableLines);
  EXPECT_EQ(s.graphColors.arrow, 6);
  EXPECT_EQ(s.graphColors.abortLines, 12);
  EXPECT_EQ(s.calibration.mvSensitivity[15], 100.0);
  EXPECT_EQ(s.calibration.gain[0], 1.0);
  EXPECT_EQ(s.calibration.temperatureGain[7], 1.0);
  EXPECT_EQ(s.calibration.outputGain[3], 1.0);
  EXPECT_EQ(s.calibration.icp[0], 0);
  EXPECT_DOUBLE_EQ(s.calibration.outputScale.slope, 0.1);
  EXPECT_DOUBLE_EQ(s.calibration.outputScale.offset, 0.0);
  // Compared after narrowing to float, so only float precision of -299.9 is required.
  EXPECT_FLOAT_EQ(static_cast<float>(s.temperatureRateLimitRange), -299.9f);
  EXPECT_EQ(s.dewOverride, 0);
  EXPECT_EQ(s.dewPointsAhead, 5);   // the default "0" is outside 1..100
  EXPECT_EQ(s.maximumRetries, 1);
  EXPECT_EQ(s.readingAveraging, 0.0);
  EXPECT_FALSE(s.remoteInput);
  EXPECT_EQ(s.eStopActive, 0);
  EXPECT_FALSE(s.printer);
  EXPECT_EQ(s.units.Name(Quantity::Temperature), "\xB0" "C");
}

// An empty Reading Averaging reads as 0 and is rewritten in place as 0, leaving the comment line,
// the other key and the CR LF endings unchanged byte for byte. A stored 25 later reads as 0.25, so
// the stored number is divided by 100.
TEST_F(SettingsTest, ReadingAveragingMissingOrEmptyIsWrittenBackAsZero) {
  Ini("; operator settings\r\n[System Parameters]\r\nReading Averaging=\r\nDew Offset=2\r\n");
  EXPECT_EQ(Load().settings.readingAveraging, 0.0);
  EXPECT_EQ(ReadBytes(data() / "chamber.ini"),
            "; operator settings\r\n[System Parameters]\r\nReading Averaging=0\r\nDew Offset=2\r\n");
  std::filesystem::remove(data() / "chamber.ini");
  // Without the file the key is still written, so the new ini holds Reading Averaging=0.
  Load();
  EXPECT_EQ(ini().Find("System Parameters", "Reading Averaging"), "0");
  ini().WriteString("System Parameters", "Reading Averaging", "25");
  EXPECT_DOUBLE_EQ(Load().settings.readingAveraging, 0.25);
}

// One ini key and value, the int member of GlobalSettings it should set, and the value expected
// after loading; the pointer to member lets one loop check different fields.
struct ClampCase {
  const char* key;
  const char* value;
  int GlobalSettings::*field;
  int expected;
};

// Dew Points Ahead keeps 1 to 100, truncates 12.7 to 12, and falls back to 5 for 0, 101, -3 and
// 1e300. Dew Override turns 7 into 3, but -1 and text into 0. Maximum Retries keeps 0 but gives 1
// for 5 or -2. The active flags keep 0 or 1, accept a leading space, and give 0 otherwise.
TEST_F(SettingsTest, RangesAndFlags) {
  const ClampCase cases[] = {
      {"Dew Points Ahead", "0", &GlobalSettings::dewPointsAhead, 5},
      {"Dew Points Ahead", "1", &GlobalSettings::dewPointsAhead, 1},
      {"Dew Points Ahead", "100", &GlobalSettings::dewPointsAhead, 100},
      {"Dew Points Ahead", "101", &GlobalSettings::dewPointsAhead, 5},
      {"Dew Points Ahead", "12.7", &GlobalSettings::dewPointsAhead, 12},
      {"Dew Points Ahead", "1e300", &GlobalSettings::dewPointsAhead, 5},
      {"Dew Points Ahead", "-3", &GlobalSettings::dewPointsAhead, 5},
      {"Dew Override", "7", &GlobalSettings::dewOverride, 3},
      {"Dew Override", "2", &GlobalSettings::dewOverride, 2},
      {"Dew Override", "-1", &GlobalSettings::dewOverride, 0},
      {"Dew Override", "x", &GlobalSettings::dewOverride, 0},
      {"Maximum Retries", "5", &GlobalSettings::maximumRetries, 1},
      {"Maximum Retries", "0", &GlobalSettings::maximumRetries, 0},
      {"Maximum Retries", "-2", &GlobalSettings::maximumRetries, 1},
      {"EStop Active", "2", &GlobalSettings::eStopActive, 0},
      {"EStop Active", "1", &GlobalSettings::eStopActive, 1},
      {"Remote Start Stop Active", "1", &GlobalSettings::remoteStartStopActive, 1},
      {"Remote Start Stop Active", "-1", &GlobalSettings::remoteStartStopActive, 0},
      {"Remote Select Active", " 1", &GlobalSettings::remoteSelectActive, 1},
  };
  for (const ClampCase& c : cases) {
    // Each case rewrites the whole file with its single key, so no earlier case's value stays
    // behind.
    Ini(std::string("[System Parameters]\r\n") + c.key + "=" + c.value + "\r\n");
    EXPECT_EQ(Load().settings.*c.field, c.expected) << c.key << "=" << c.value;
  }
}

// Vendor is read from the machine store as a number: 3 and 4 are kept, while 5 and 0xFFFFFFFF read
// as 0. A string stored under the same name counts as missing, so it reads as 0 too.
TEST_F(SettingsTest, VendorOutsideItsRangeCountsAsZero) {
  for (auto [stored, expected] : {std::pair{3u, 3}, {4u, 4}, {5u, 0}, {0xFFFFFFFFu, 0}}) {
    machine.SetNumber("", "Vendor", stored);
    EXPECT_EQ(Load().settings.vendor, expected) << stored;
  }
  machine.SetString("", "Vendor", "3");   // wrong kind: missing
  EXPECT_EQ(Load().settings.vendor, 0);
}

// A manual rate above its system limit is lowered to it, 8 to 5. One below stays, 1.5 under 2, and
// a limit of 0 leaves 50 as it is.
TEST_F(SettingsTest, ManualRatesAreLoweredToTheSystemLimits) {
  Ini("[System Parameters]\r\nTemperature Rate Limit=5\r\nHumidity Rate Limit=0\r\n"
      "Vibration Rate Limit=2\r\n[Manual Edit]\r\nTemperatureRate=8\r\nHumidityRate=50\r\n"
      "VibrationRate=1.5\r\n");
  const GlobalSettings s = Load().settings;
  EXPECT_DOUBLE_EQ(s.manualTemperatureRate, 5.0);
  EXPECT_DOUBLE_EQ(s.manualHumidityRate, 50.0);   // limit 0: no limit
  EXPECT_DOUBLE_EQ(s.manualVibrationRate, 1.5);
}

// Channel keys count from 1 and arrays from 0, so Ch3 lands in mvSensitivity[2] and Ch16 in
// icp[15]. The output scale is the line through the points (10, 1) and (50, 9), and the 33-byte
// label is cut to its first 19 bytes.
TEST_F(SettingsTest, CalibrationColorsLabelsAndOutputScale) {
  Ini("[System Calibration]\r\nmV Sensitivity Ch3=10.2\r\nICP Ch16=1\r\nGain Ch1=0.5\r\n"
      "Output V 1=1\r\nOutput V 2=9\r\nOutput G RMS 1=10\r\nOutput G RMS 2=50\r\n"
      "[Graph Colors]\r\nVariable 16 Line=3\r\nBottom Data Field 6=4\r\nGrid Lines=8\r\n"
      "[Labels]\r\nLoop2=A label longer than twenty bytes\r\n"
      "[Graph Time]\r\nmS Update Time=250\r\n");
  const GlobalSettings s = Load().settings;
  EXPECT_DOUBLE_EQ(s.calibration.mvSensitivity[2], 10.2);
  EXPECT_EQ(s.calibration.icp[15], 1);
  EXPECT_DOUBLE_EQ(s.calibration.gain[0], 0.5);
  EXPECT_DOUBLE_EQ(s.calibration.outputScale.slope, 0.2);    // (9 - 1) / (50 - 10)
  EXPECT_DOUBLE_EQ(s.calibration.outputScale.offset, -1.0);  // 1 - 10 x 0.2
  EXPECT_EQ(s.graphColors.variableLines[15], 3);
  EXPECT_EQ(s.graphColors.bottomDataFields[5], 4);
  EXPECT_EQ(s.graphColors.gridLines, 8);
  EXPECT_EQ(s.loopLabels[1], "A label longer than");
  EXPECT_EQ(s.graphUpdateMs, 250);
}

// Gives the 40 colours the values 100, 101 and onward in field order, writes them and loads them
// again. A writer and reader that disagree on a key would show up as a wrong number for that
// field.
TEST_F(SettingsTest, GraphColorsWrittenAreReadBackKeyForKey) {
  GraphColors colors;
  int n = 0;
  for (const GraphColorField& field : GraphColorFields(colors)) *field.value = 100 + n++;
  EXPECT_EQ(n, 40);   // 12 frame and line colours, 16 channels, 12 data fields
  ASSERT_TRUE(WriteGraphColors(ini(), colors));
  const std::string text = ReadBytes(data() / "chamber.ini");
  // Demand Line is the third field, 102, and Bottom Data Field 12 the last, 139, each on a CR LF
  // line.
  EXPECT_NE(text.find("Demand Line=102\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Bottom Data Field 12=139\r\n"), std::string::npos) << text;
  const GlobalSettings s = Load().settings;
  GraphColors read = s.graphColors;
  n = 0;
  for (const GraphColorField& field : GraphColorFields(read)) {
    EXPECT_EQ(*field.value, 100 + n++) << field.key;
  }
}

// Equal G RMS points leave a difference of 0 to divide by, so the default slope 0.1 and offset 0
// stay.
TEST_F(SettingsTest, EqualOutputPointsKeepTheDefaultScale) {
  Ini("[System Calibration]\r\nOutput G RMS 1=20\r\nOutput G RMS 2=20\r\n");
  const OutputScale scale = Load().settings.calibration.outputScale;
  EXPECT_DOUBLE_EQ(scale.slope, 0.1);
  EXPECT_DOUBLE_EQ(scale.offset, 0.0);
}

// Printer values come from the store's Printer section. Numbers must be stored as numbers, and
// Left and Top as exactly 4 bytes; anything else reads as 0, while the printer block is still
// returned.
TEST_F(SettingsTest, PrinterValuesNeedTheirKindAndSize) {
  machine.SetNumber("Printer", "Orientation", 2);
  machine.SetNumber("Printer", "Aspect", 0);
  machine.SetString("Printer", "Style", "3");             // wrong kind: default
  const float left = 12.5f;
  std::uint8_t bytes[4];
  // Copies the float's bytes in host order, the layout that reads back as 12.5.
  std::memcpy(bytes, &left, 4);
  machine.SetBinary("Printer", "Left", bytes);
  machine.SetBinary("Printer", "Top", std::span<const std::uint8_t>(bytes, 3));   // wrong size
  const auto printer = Load().settings.printer;
  ASSERT_TRUE(printer);
  EXPECT_EQ(printer->orientation, 2);
  EXPECT_EQ(printer->aspect, 0);
  EXPECT_EQ(printer->style, 0);
  EXPECT_EQ(printer->left, 12.5f);
  EXPECT_EQ(printer->top, 0.0f);
}

// A store file that does not parse, plus an ini with an unclosed section header, an empty key, a
// non-numeric value, a line without an equals sign and a 5000-byte label, must still load. Dew
// Offset stays 0, the label is cut to 19 bytes, and the program folder comes from the state
// argument.
TEST_F(SettingsTest, DamagedStoreAndBadLinesGiveDefaultsNotACrash) {
  std::filesystem::create_directories(machine.file().parent_path());
  WriteBytes(machine.file(), std::string("\x01\x02 not a store", 15));
  Ini("[System Parameters\r\n=x\r\nDew Offset=abc\r\nno equals sign\r\n[Labels]\r\nLoop1=" +
      std::string(5000, 'x') + "\r\n");
  const LoadResult r = LoadGlobalSettings(machine, kState, data().string());
  EXPECT_EQ(r.settings.dewOffset, 0.0);
  EXPECT_EQ(r.settings.loopLabels[0], std::string(19, 'x'));
  EXPECT_EQ(r.folders.program, "/home/op/.local/state/kelvora/");
}

}  // namespace
}  // namespace kelvora::config
