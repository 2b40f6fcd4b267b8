// The stored choice of measurement back end, the simulated device's stored settings,
// and what MakeDaqBackend gives for each choice, above all for one that cannot work.
#include <gtest/gtest.h>

#include <cstdlib>

#include "daq/BackendChoice.h"
#include "daq/BackendErrors.h"
#include "daq/SimulatedBackend.h"
#include "support/TempFolder.h"

namespace kelvora::daq {
namespace {

// Each test gets its own folder; Ini rewrites chamber.ini there under [System Parameters] with
// CRLF endings and returns its path, so one test can read several contents in turn.
class BackendChoiceTest : public ::testing::Test {
 protected:
  std::string Ini(const std::string& lines) {
    kelvora::test::WriteBytes(folder / "chamber.ini", "[System Parameters]\r\n" + lines);
    return (folder / "chamber.ini").string();
  }
  kelvora::test::TempFolder folder;
};

// A blank value counts as missing; " Replay " is trimmed and lower-cased, as is "DAQmx"; a
// relative replay file is resolved against the ini's folder and an absolute one kept; an unknown
// name such as "sound card" is kept as written.
TEST_F(BackendChoiceTest, StoredChoiceAndItsDefaults) {
  struct Case {
    const char* lines;
    const char* name;
    std::string replayFile;
  };
  // This build loads no vendor library, so a missing key means the simulated device.
  for (const Case& c : {Case{"", "simulated", ""}, Case{"Measurement Backend=\r\n", "simulated", ""},
                        Case{"Measurement Backend= Replay \r\nReplay File=rec/run1.flac\r\n", "replay",
                             (folder / "rec/run1.flac").string()},
                        Case{"Measurement Backend=replay\r\nReplay File=/data/run2.wav\r\n", "replay", "/data/run2.wav"},
                        Case{"Measurement Backend=DAQmx\r\n", "daqmx", ""},
                        Case{"Measurement Backend=sound card\r\n", "sound card", ""}}) {
    const BackendChoice choice = StoredBackendChoice(Ini(c.lines));
    EXPECT_EQ(choice.name, c.name) << c.lines;
    EXPECT_EQ(choice.replayFile, c.replayFile) << c.lines;
  }
}

// With KELVORA_DAQMX_LIBRARY set, a missing key gives daqmx, yet a stored "simulated" still wins.
TEST_F(BackendChoiceTest, WithTheVendorLibraryPresentItIsTheDefault) {
  setenv("KELVORA_DAQMX_LIBRARY", KELVORA_DAQMX_STANDIN, 1);
  EXPECT_EQ(StoredBackendChoice(Ini("")).name, "daqmx");
  EXPECT_EQ(StoredBackendChoice(Ini("Measurement Backend=simulated\r\n")).name, "simulated");
  std::string notice;
  const auto backend = MakeDaqBackend({"daqmx", ""}, SimulatedWorld{}, notice);
  EXPECT_EQ(backend->Name(), "daqmx");
  EXPECT_EQ(notice, "");
  // Cleared at the end, so later tests again see no vendor library.
  unsetenv("KELVORA_DAQMX_LIBRARY");
}

// Defaults are level 1.0, spectrum "random" and no inputs file; a relative inputs file is resolved
// against the ini's folder.
TEST_F(BackendChoiceTest, StoredSimulatedSettings) {
  SimulatedWorld world = StoredSimulatedWorld(Ini(""));
  EXPECT_EQ(world.vibrationLevel, 1.0);
  EXPECT_EQ(world.vibrationSpectrum, "random");
  EXPECT_EQ(world.digitalInputsFile, "");
  world = StoredSimulatedWorld(Ini("Simulated Vibration Level=2.5\r\nSimulated Vibration Spectrum=sine 80\r\n"
                                   "Simulated Inputs File=inputs.txt\r\n"));
  EXPECT_EQ(world.vibrationLevel, 2.5);
  EXPECT_EQ(world.vibrationSpectrum, "sine 80");
  EXPECT_EQ(world.digitalInputsFile, (folder / "inputs.txt").string());
}

// bad.wav has a RIFF start and nothing more, so the replay cannot open it; each case still gives a
// backend, named as chosen, and one notice naming the cause.
TEST_F(BackendChoiceTest, AChoiceThatCannotWorkGivesAnUnavailableBackendAndOneNotice) {
  kelvora::test::WriteBytes(folder / "bad.wav", "RIFF but nothing more");
  struct Case {
    BackendChoice choice;
    const char* mentions;
  };
  for (const Case& c : {Case{{"replay", (folder / "bad.wav").string()}, "bad.wav"},
                        Case{{"replay", ""}, "Replay File"}, Case{{"daqmx", ""}, "daqmx"},
                        Case{{"sound card", ""}, "\"simulated\", \"replay\" or \"daqmx\""}}) {
    std::string notice;
    const auto backend = MakeDaqBackend(c.choice, SimulatedWorld{}, notice);
    ASSERT_TRUE(backend);
    EXPECT_EQ(backend->Name(), c.choice.name);
    EXPECT_NE(notice.find(c.mentions), std::string::npos) << notice;
    EXPECT_NE(notice.find("not available"), std::string::npos) << notice;
    // Every call fails with the one code, and the text says why.
    std::string names = "x";
    TaskHandle task = 7;
    EXPECT_EQ(backend->GetSysDevNames(names), backend_error::kUnavailable);
    EXPECT_EQ(names, "");
    EXPECT_EQ(backend->CreateTask(task), backend_error::kUnavailable);
    EXPECT_EQ(task, 0u);
    EXPECT_EQ(backend->CreateAIVoltageChan(task, "SimDAQ1/ai0", daqmx::kPseudoDiff, -5, 5, daqmx::kVolts),
              backend_error::kUnavailable);
    EXPECT_NE(backend->GetExtendedErrorInfo().find(c.mentions), std::string::npos) << backend->GetExtendedErrorInfo();
    EXPECT_NE(backend->GetErrorString(backend_error::kUnavailable).find("not available"), std::string::npos);
  }
}

// "old" must be cleared: success leaves no notice behind.
TEST_F(BackendChoiceTest, TheSimulatedChoiceWorksWithoutANotice) {
  std::string notice = "old";
  const auto backend = MakeDaqBackend({"simulated", ""}, SimulatedWorld{}, notice);
  ASSERT_TRUE(backend);
  EXPECT_EQ(notice, "");
  EXPECT_EQ(backend->Name(), "simulated");
  std::string names;
  EXPECT_EQ(backend->GetSysDevNames(names), 0);
  EXPECT_EQ(names, "SimDAQ1, SimDAQ2, SimDAQ3, SimDAQ4");
}

}  // namespace
}  // namespace kelvora::daq
