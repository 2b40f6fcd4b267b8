/*
 * Runs the built kelvora-cli `settings` command against a fresh temporary root and checks the JSON
 * object it prints. The fixture's Run always passes root/data as the data folder and the root as
 * the second folder, so every test starts from an empty data folder and machine store. Settings()
 * is the one way the tests read values back: it runs the command, expects exit status 0 and parses
 * standard output. The tests check the defaults, then edits made to chamber.ini between two runs,
 * then that usage errors exit with 2.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/CliProcess.h"
#include "support/TempFolder.h"

namespace kelvora::cli {
namespace {

using nlohmann::json;
using test::TempFolder;
using test::WriteBytes;

class CliSettings : public ::testing::Test {
 protected:
  json Settings() {
    const test::CliOutcome run = Run({"settings"});
    EXPECT_EQ(run.status, 0);
    // With exceptions off, output that is not JSON parses to a discarded value rather than
    // throwing, so the test's is_object() or key checks fail with a message instead of aborting.
    return json::parse(run.out, nullptr, /*allow_exceptions=*/false);
  }
  std::filesystem::path data() const { return root / "data"; }
  // The machine store lives in root/config.
  test::CliOutcome Run(const std::vector<std::string>& args) {
    return test::RunCli(test::BuiltCli(), data(), root.path(), args);
  }

  TempFolder root;
};

TEST_F(CliSettings, PrintsTheLoadedSettingsAsOneJsonObject) {
  const json s = Settings();
  ASSERT_TRUE(s.is_object());
  // Folders are reported with a trailing slash, so "/" is appended to the plain path before
  // comparing.
  EXPECT_EQ(s["dataFolder"], data().string() + "/");
  EXPECT_EQ(s["programFolder"], (root / "state" / "kelvora").string() + "/");
  EXPECT_EQ(s["units"]["names"]["temperature"], "\u00B0C");
  EXPECT_EQ(s["units"]["names"]["spectralDensity"], "G\u00B2/Hz");
  EXPECT_EQ(s["units"]["acceleration"], 1.0);
  EXPECT_EQ(s["dewPointsAhead"], 5);
  EXPECT_EQ(s["maximumRetries"], 1);
  EXPECT_EQ(s["vendor"], 0);
  EXPECT_EQ(s["loopLabels"], json({"Product", "Air", "Vibration", "Humidity"}));
  EXPECT_EQ(s["calibration"]["mvSensitivity"].size(), 16u);
  EXPECT_EQ(s["graphColors"]["variableLines"][6], 17);
  for (const char* key : {"dewOverride", "dewOffset", "temperatureRateLimit", "humidityRateLimit",
                          "vibrationRateLimit", "readingAveraging", "remoteInput",
                          "remoteTestSelection", "eStopActive", "remoteStartStopActive",
                          "remoteSelectActive"}) {
    EXPECT_TRUE(s.contains(key)) << key;
  }
  // The data path given on the command line is for this run only.
  EXPECT_EQ(test::ReadBytes(root / "config" / "machine.reg").find(data().string()), std::string::npos);
}

TEST_F(CliSettings, ReflectsEditsToChamberIni) {
  // The first run must come before the write below, or the new chamber.ini could be overwritten by
  // the file the first run creates.
  Settings();   // creates the folder and writes "Reading Averaging" back
  // The "Loop1" value holds the single byte 0xFC; the literal is split after it so the hex escape
  // cannot swallow the following "f".
  WriteBytes(data() / "chamber.ini",
             "[units]\r\nTemperature=1\r\nUseSquareSymbol=0\r\nAcceleration=0\r\n"
             "[System Parameters]\r\nDew Override=7\r\nReading Averaging=50\r\nEStop Active=1\r\n"
             "[Labels]\r\nLoop1=Pr\xFC" "fling\r\n");
  const json s = Settings();
  EXPECT_EQ(s["units"]["names"]["temperature"], "deg. F");
  EXPECT_EQ(s["units"]["names"]["acceleration"], "m/s^2");
  // 17.77777777777778 is 160/9, the same as 32 × 5/9, and follows from Temperature=1 selecting
  // "deg. F".
  EXPECT_DOUBLE_EQ(s["units"]["temperatureOffset"].get<double>(), 17.77777777777778);
  // The 7 written under "Dew Override" is read back as 3, so the reported value is not the raw ini
  // number.
  EXPECT_EQ(s["dewOverride"], 3);
  // The ini's 50 is reported as 0.5, one hundredth of the written value.
  EXPECT_DOUBLE_EQ(s["readingAveraging"].get<double>(), 0.5);
  EXPECT_EQ(s["eStopActive"], 1);
  // The single Latin-1 byte in the ini comes back as the UTF-8 character U+00FC in the JSON.
  EXPECT_EQ(s["loopLabels"][0], "Pr\u00FCfling");
}

TEST_F(CliSettings, UnknownCommandAndExtraArgumentsFail) {
  // Status 2 marks a usage error, both for an unknown command and for a known command given too
  // many arguments.
  EXPECT_EQ(Run({"no-such-command"}).status, 2);
  EXPECT_EQ(Run({"settings", "extra"}).status, 2);
}

}  // namespace
}  // namespace kelvora::cli
