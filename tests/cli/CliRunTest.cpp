#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "chamber/ChamberDoc.h"
#include "platform/IniFile.h"
#include "support/CliProcess.h"
#include "support/Pty.h"
#include "support/TempFolder.h"
#include "support/WatlowPeer.h"

namespace kelvora::cli {
namespace {

using namespace std::chrono_literals;
using test::ReadBytes;
using test::TempFolder;

using Outcome = test::CliOutcome;

class CliRun : public ::testing::Test {
 protected:
  CliRun() {
    std::filesystem::create_directories(data());
    std::filesystem::create_directories(out());
    platform::IniFile ini(data() / "chamber.ini");
    ini.WriteInt("Communication", "Controller Type", 3);
  }

  std::filesystem::path data() const { return root / "data"; }
  std::filesystem::path out() const { return root / "out"; }

  // A profile: 20 degrees, a 10-minute ramp to 40, a 10-minute soak; saves after each
  // segment and at the end.
  std::string MakeProfile(const std::string& name = "test.qcp") {
    chamber::ChamberDocContext context;
    context.folders.data = data().string() + "/";
    context.folders.program = data().string() + "/";
    chamber::CChamberDoc doc(context);
    doc.pointCount = 3;
    const float times[] = {0, 10, 10}, temps[] = {20, 40, 40};
    for (int k = 0; k < 3; ++k) {
      doc.time[k] = times[k];
      doc.temperature[k] = temps[k];
      doc.humidity[k] = 50;
      doc.vibration[k] = 1;
    }
    doc.dataFolder = out().string();
    doc.saveAfterSegment = 1;
    doc.saveAfterTest = 1;
    const std::string path = (root / name).string();
    EXPECT_TRUE(doc.SaveProfileFile(path));
    return path;
  }

  test::CliChild Start(const std::vector<std::string>& args) {
    return test::StartCli(test::BuiltCli(), data(), root.path(), args);
  }

  Outcome Run(const std::vector<std::string>& args) { return test::FinishCli(Start(args)); }

  std::vector<std::string> DataFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(out())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempFolder root;
};

TEST_F(CliRun, DryRunEndsAtEndOfTimedTestWithOneLinePerMinute) {
  const std::string profile = MakeProfile();
  const Outcome o = Run({"run", profile, "--speed", "100000", "--seed", "7"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("0:01:00"), std::string::npos);
  EXPECT_NE(o.out.find("0:19:00"), std::string::npos);
  EXPECT_NE(o.out.find("End of Timed Test"), std::string::npos);
  // One line per minute, the controller it ran against and its error count.
  EXPECT_EQ(o.out.rfind("controller: Simulated Controller (type 3)", 0), 0u) << o.out;
  EXPECT_NE(o.out.find("controller communication errors: 0\n"), std::string::npos);
  const auto lines = std::count(o.out.begin(), o.out.end(), '\n');
  EXPECT_GE(lines, 22);
  EXPECT_LE(lines, 25);
  // One file at the change to the second segment and one at the end, numbered from 0001.
  const auto files = DataFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_NE(files[0].find("-0001.qcd"), std::string::npos);
  EXPECT_NE(files[1].find("-0002.qcd"), std::string::npos);

  // The last file reads back with records that followed the demand to 40 degrees.
  chamber::ChamberDocContext context;
  context.folders.data = data().string() + "/";
  chamber::CChamberDoc doc(context);
  std::string last;
  for (const auto& f : files) {
    if (f.find("-0002.qcd") != std::string::npos) last = (out() / f).string();
  }
  ASSERT_TRUE(doc.OpenFile(last));
  EXPECT_GT(doc.recordCount, 1000);
  EXPECT_NEAR(doc.recordTemp[0][doc.recordCount - 1], 40.0f, 1.5f);
  EXPECT_NEAR(doc.recordTime[doc.recordCount - 1], 20.0f, 0.05f);
  EXPECT_EQ(doc.stopText, "End of Timed Test");
}

TEST_F(CliRun, SameSeedGivesTheSameRun) {
  const std::string profile = MakeProfile();
  const Outcome a = Run({"run", profile, "--speed", "100000", "--seed", "3"});
  const Outcome b = Run({"run", profile, "--speed", "100000", "--seed", "3"});
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.out, b.out);
  const Outcome c = Run({"run", profile, "--speed", "100000", "--seed", "4"});
  EXPECT_NE(a.out, c.out);
}

TEST_F(CliRun, UntilMinutesStopsLikeTheStopButton) {
  const std::string profile = MakeProfile();
  const Outcome o = Run({"run", profile, "--speed", "100000", "--until-minutes", "5"});
  EXPECT_EQ(o.status, 3);
  EXPECT_EQ(o.err, "Stop Button Pressed\n");
  EXPECT_EQ(DataFiles().size(), 1u);   // saved by the stop
}

TEST_F(CliRun, BadArgumentsAndMissingFilesExitWithUsageCode) {
  EXPECT_EQ(Run({"run", "x.qcp", "--speed", "0"}).status, 2);
  EXPECT_EQ(Run({"run", (root / "missing.qcp").string()}).status, 2);
  const Outcome o = Run({"run", (root / "profile.txt").string()});
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("Invalid test profile name."), std::string::npos);
}

TEST_F(CliRun, InterruptStopsTheTestAndSavesItsData) {
  const std::string profile = MakeProfile();
  const test::CliChild child = Start({"run", profile, "--speed", "60"});   // a minute a second
  ASSERT_GT(child.pid, 0);
  // Wait for the first progress line, then interrupt as Ctrl-C does.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (ReadBytes(child.outFile).find('\n') == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  kill(child.pid, SIGINT);
  const Outcome o = test::FinishCli(child);
  EXPECT_EQ(o.status, 130);
  EXPECT_EQ(o.err, "Stop Button Pressed\n");
  const auto files = DataFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NE(ReadBytes(out() / files[0]).find("Stop Button Pressed"), std::string::npos);
}

TEST_F(CliRun, ProductAboveItsHighLimitStopsTheRunAndItsDataFileNamesTheLimit) {
  // The 20-to-40 ramp with a product high limit of 30, set through the JSON form.
  const std::string profile = MakeProfile();
  const std::string json = (root / "limit.json").string();
  const std::string limited = (root / "limit.qcp").string();
  ASSERT_EQ(Run({"convert", profile, json}).status, 0);
  nlohmann::json j = nlohmann::json::parse(ReadBytes(json));
  j["tempHighLimit"] = 30.0;
  test::WriteBytes(json, j.dump());
  ASSERT_EQ(Run({"convert", json, limited}).status, 0);

  const Outcome o = Run({"run", limited, "--speed", "100000", "--seed", "7"});
  EXPECT_EQ(o.status, 4);
  EXPECT_EQ(o.err, "Product Temp Exceeded High Limit\n");
  EXPECT_NE(o.out.find("Product Temp Exceeded High Limit"), std::string::npos);
  const auto files = DataFiles();
  ASSERT_EQ(files.size(), 1u);   // the stop came before the ramp's end
  chamber::ChamberDocContext context;
  context.folders.data = data().string() + "/";
  chamber::CChamberDoc doc(context);
  ASSERT_TRUE(doc.OpenFile((out() / files[0]).string(), false));
  EXPECT_EQ(doc.stopText, "Product Temp Exceeded High Limit");
  // Records come at most once a second, so the last may be just before the crossing.
  EXPECT_GT(doc.recordTemp[0][doc.recordCount - 1], 29.5f);
  EXPECT_LT(doc.recordTime[doc.recordCount - 1], 10.0f);
}

// A real controller paces its protocol pauses on the real clock: each of a poll's Modbus
// exchanges waits its 20 ms before sending, not until the next 100 ms tick of the run's
// own clock, which would hold the driver to at most ten exchanges a second.
TEST_F(CliRun, WatlowDriverExchangesAtRealTimePaceNotAtTheTickRate) {
  test::WatlowPeer peer;
  ASSERT_TRUE(peer.ok()) << peer.error();
  {
    platform::IniFile ini(data() / "chamber.ini");
    ini.WriteInt("Communication", "Controller Type", 2);
    ini.WriteString("Communication", "Comm Device", peer.path());
  }
  const std::string profile = MakeProfile();
  const auto begun = std::chrono::steady_clock::now();
  const Outcome o = Run({"run", profile, "--until-minutes", "0.1"});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
  EXPECT_EQ(o.status, 3) << o.err;
  const double perSecond = static_cast<double>(peer.Requests().size()) / seconds;
  EXPECT_GT(perSecond, 12.0) << peer.Requests().size() << " exchanges in " << seconds << " s";
  // The ramp's first set point reached the controller (20 degrees, in tenths).
  bool setPointWritten = false;
  for (const auto& w : peer.Writes()) setPointWritten |= w.reg == 300 && w.value >= 200 && w.value <= 210;
  EXPECT_TRUE(setPointWritten);
}

// A controller that is connected but silent: the run says what it ran against, counts
// the failed exchanges and ends with its own exit code instead of a test of zeros.
TEST_F(CliRun, ControllerThatNeverAnsweredEndsWithItsOwnExitCode) {
  test::PtyPair silent;
  ASSERT_TRUE(silent.ok()) << silent.error();
  {
    platform::IniFile ini(data() / "chamber.ini");
    ini.WriteInt("Communication", "Controller Type", 2);
    ini.WriteString("Communication", "Comm Device", silent.slavePath());
  }
  const Outcome o = Run({"run", MakeProfile(), "--until-minutes", "0.05"});
  EXPECT_EQ(o.status, 5) << o.out << o.err;
  EXPECT_NE(o.out.find("controller: "), std::string::npos);
  EXPECT_NE(o.out.find(silent.slavePath()), std::string::npos) << o.out;
  EXPECT_NE(o.err.find("never answered"), std::string::npos) << o.err;
  EXPECT_EQ(o.out.find("controller communication errors: 0\n"), std::string::npos) << o.out;
}

// A fresh data folder: the same rule as the desktop program, the simulated chamber and
// the starter profile, which `run` without a profile then runs.
TEST_F(CliRun, FreshMachineRunsTheStarterProfileOnTheSimulatedChamber) {
  std::filesystem::remove(data() / "chamber.ini");
  const Outcome o = Run({"run", "--speed", "100000", "--until-minutes", "2"});
  EXPECT_EQ(o.status, 3) << o.out << o.err;
  EXPECT_EQ(platform::IniFile(data() / "chamber.ini").GetInt("Communication", "Controller Type", 0), 3);
  EXPECT_TRUE(std::filesystem::exists(data() / "Profiles" / "Default.qcp"));
  EXPECT_EQ(std::filesystem::directory_iterator(data() / "Data" / "Default") != std::filesystem::directory_iterator(),
            true);   // the stop saved into the starter profile's data folder
}

}  // namespace
}  // namespace kelvora::cli
