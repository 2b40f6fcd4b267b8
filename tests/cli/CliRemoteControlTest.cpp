/*
 * Starts kelvora-cli run as a child process on a scratch data folder and steers it through files
 * while polling what it prints. The fixture's chamber.ini selects controller type 3 and names a
 * remote-control file that sits at the scratch root, outside the data folder. Each timed test
 * first waits for "SP T" in the child's output, so the change it makes reaches a test that is
 * already running. A stop command or a cleared emergency input must end the run with status 1. A
 * two-entry schedule looped three times must finish with status 0, and a schedule that does not
 * exist must exit with 2.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "chamber/ChamberDoc.h"
#include "platform/IniFile.h"
#include "support/CliProcess.h"
#include "support/TempFolder.h"

namespace kelvora::cli {
namespace {

using namespace std::chrono_literals;

// kelvora-cli run obeys the remote-control file a supervising system writes.
class CliRemoteControl : public ::testing::Test {
 protected:
  CliRemoteControl() {
    // The data folder must exist before IniFile can write chamber.ini inside it.
    std::filesystem::create_directories(data());
    platform::IniFile ini(data() / "chamber.ini");
    ini.WriteInt("Communication", "Controller Type", 3);
    ini.WriteString("System Parameters", "Remote Control File", control().string());
  }
  std::filesystem::path data() const { return root.path() / "data"; }
  std::filesystem::path control() const { return root.path() / "remote.cmd"; }
  std::filesystem::path status() const { return data() / "RemoteControl.status"; }

  // A 20-minute profile that would outlast the test by far at real time.
  std::string Profile() {
    chamber::ChamberDocContext context;
    context.folders.data = data().string() + "/";
    chamber::CChamberDoc doc(context);
    // Two points climbing from 20 to 40 degrees over the profile's twenty minutes, so the run is
    // still going whenever a test acts on it.
    doc.pointCount = 2;
    doc.time[1] = 20;
    doc.temperature[0] = 20;
    doc.temperature[1] = 40;
    // Both save flags are cleared, so the profile asks for no data file after a segment or at the
    // end.
    doc.saveAfterTest = 0;
    doc.saveAfterSegment = 0;
    doc.dataFolder = (root.path() / "out").string();
    const std::string path = (root.path() / "long.qcp").string();
    EXPECT_TRUE(doc.SaveProfileFile(path));
    return path;
  }

  static bool WaitFor(const std::function<bool()>& done) {
    // Polls at most 300 times, 50 ms apart, which is about fifteen seconds, then calls done() once
    // more so the result reflects the last state.
    for (int i = 0; i < 300 && !done(); ++i) std::this_thread::sleep_for(50ms);
    return done();
  }

  test::TempFolder root;
};

TEST_F(CliRemoteControl, StopInTheFileStopsTheRunWithRemoteFileStop) {
  const test::CliChild child = test::StartCli(test::BuiltCli(), data(), root.path(), {"run", Profile()});
  // Running once it printed its first progress line.
  ASSERT_TRUE(WaitFor([&] { return test::ReadBytes(child.outFile).find("SP T") != std::string::npos; }));
  test::WriteBytes(control(), "stop\r\n");
  const bool answered = WaitFor([&] { return std::filesystem::exists(status()); });
  // Without a status reply the child may still be in its twenty-minute run, so it is killed before
  // FinishCli waits for it.
  if (!answered) ::kill(child.pid, SIGKILL);
  const test::CliOutcome outcome = test::FinishCli(child);
  ASSERT_TRUE(answered) << outcome.out << outcome.err;
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("Remote File Stop"), std::string::npos) << outcome.err;
  const std::string reply = test::ReadBytes(status());
  // The first 21 bytes of the reply are skipped, and only the text after them is compared.
  EXPECT_EQ(reply.substr(21), "\tTest stopped\r\n");
}

TEST_F(CliRemoteControl, TheEmergencyInputOfTheInputFileStopsTheRun) {
  platform::IniFile ini(data() / "chamber.ini");
  ini.WriteInt("System Parameters", "Remote Input", 1);
  ini.WriteInt("System Parameters", "EStop Active", 1);
  const std::filesystem::path inputs = root.path() / "inputs";
  // "1" marks the inputs file as having no emergency; the test later overwrites it with "0x0".
  test::WriteBytes(inputs, "1\n");   // no emergency
  const test::CliChild child =
      test::StartCli(test::BuiltCli(), data(), root.path(), {"run", Profile(), "--inputs", inputs.string()});
  ASSERT_TRUE(WaitFor([&] { return test::ReadBytes(child.outFile).find("SP T") != std::string::npos; }));
  test::WriteBytes(inputs, "0x0\n");
  // kill with signal 0 fails once the process no longer exists. Either that or an "Emergency"
  // message in the error file ends the wait.
  const bool stopped = WaitFor([&] { return ::kill(child.pid, 0) != 0 || test::ReadBytes(child.errFile).find("Emergency") != std::string::npos; });
  if (!stopped) ::kill(child.pid, SIGKILL);
  const test::CliOutcome outcome = test::FinishCli(child);
  EXPECT_EQ(outcome.status, 1) << outcome.out << outcome.err;
  EXPECT_NE(outcome.err.find("Emergency Stop"), std::string::npos) << outcome.err;
}

TEST_F(CliRemoteControl, AScheduleRunsToItsEnd) {
  const std::string profile = Profile();
  const std::string file = (root.path() / "s.qtl").string();
  // Two entries of the same profile and a loop of three passes give 2 × 3 = 6 runs.
  test::WriteBytes(file, "1) " + profile + "\r\n2) " + profile + "\r\n* LOOP 3 times from test 1\r\n");
  const test::CliOutcome outcome =
      test::RunCli(test::BuiltCli(), data(), root.path(), {"run", "--schedule", file, "--speed", "1000000"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // Each run of the 20-minute profile passes its last minute once.
  std::size_t runs = 0;
  // Each match moves the search one byte past the last one, so every "0:19:00" is counted once.
  for (auto at = outcome.out.find("0:19:00"); at != std::string::npos; at = outcome.out.find("0:19:00", at + 1)) {
    ++runs;
  }
  EXPECT_EQ(runs, 6u) << outcome.out;
  EXPECT_NE(outcome.out.find("End of Timed Test"), std::string::npos);

  const test::CliOutcome missing =
      test::RunCli(test::BuiltCli(), data(), root.path(), {"run", "--schedule", file + ".gone"});
  EXPECT_EQ(missing.status, 2);
}

}  // namespace
}  // namespace kelvora::cli
