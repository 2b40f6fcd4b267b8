// What the operator hears at start-up about files an earlier process could not finish or
// this one cannot read.
#include "station/StartupChecks.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/time.h>

#include <filesystem>
#include <string>

#include "platform/AtomicFile.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace kelvora::station {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

// A save killed half-way, as by a crash: the size limit's signal ends the process in
// the middle of the write, so nothing gets to clean up.
fs::path CrashDuringSave(const fs::path& file) {
  // The write runs in a child so that the signal ends the child and not the test.
  test::RunInChild([&] {
    // No core file, so the killed child leaves nothing else in the folder.
    struct rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // A 4096-byte size limit makes the 100000-byte save below fail part-way through.
    struct rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    platform::WriteFileAtomically(file, std::string(100000, 'n'));
    return 0;
  });
  // Whatever sits beside the target is the partial save, because the folder held only the target
  // before.
  for (const auto& e : fs::directory_iterator(file.parent_path())) {
    if (e.path() != file) {
      // Aged past the minute in which another process's save could still be running.
      const struct timeval old[2] = {{1, 0}, {1, 0}};
      ::utimes(e.path().c_str(), old);
      return e.path();
    }
  }
  // An empty path means the crash left nothing behind; the caller asserts against that.
  return {};
}

class StartupChecks : public ::testing::Test {
 protected:
  // The temp folder acts as the data folder, with the Data/Default tree in which saves are
  // searched.
  StartupChecks() {
    loaded.folders.data = folder.WithSlash();
    fs::create_directories(folder / "Data" / "Default");
  }
  TempFolder folder;
  config::LoadResult loaded;
  platform::RecordingPrompt prompt;
};

TEST_F(StartupChecks, ACrashedSaveIsFoundAndKeptUnlessTheOperatorRemovesIt) {
  // "No" keeps the partial save as a recovered copy and "Yes" removes it. Each pass crashes a
  // fresh save.
  for (const auto answer : {platform::Answer::No, platform::Answer::Yes}) {
    const fs::path file = folder / "Data" / "Default" / "Dec08-1342-0001.qcd";
    WriteBytes(file, "visible");
    const fs::path leftover = CrashDuringSave(file);
    ASSERT_FALSE(leftover.empty());
    EXPECT_NE(leftover.filename().string().find(platform::kSaveTempMarker), std::string::npos);
    // The interrupted save never replaced the target, so the target still holds its old content.
    EXPECT_EQ(ReadBytes(file), "visible");
    EXPECT_EQ(FindLeftoverSaves({folder.path()}), std::vector<fs::path>{leftover});

    prompt.answers = {answer};
    prompt.messages.clear();
    ReportStartupProblems(loaded, folder / "config" / "machine.reg", prompt);
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_NE(prompt.messages[0].text.find(leftover.string()), std::string::npos);
    EXPECT_FALSE(fs::exists(leftover));
    // The recovered copy sits in the save's own folder and is named after the target plus
    // ".recovered-".
    const fs::path recovered = RecoveredName(leftover);
    EXPECT_EQ(fs::exists(recovered), answer == platform::Answer::No);
    EXPECT_EQ(recovered.parent_path(), file.parent_path());
    EXPECT_EQ(recovered.filename().string().rfind("Dec08-1342-0001.qcd.recovered-", 0), 0u);
    EXPECT_TRUE(FindLeftoverSaves({folder.path()}).empty());
    // The copy is removed so that the next pass finds only its own leftover.
    fs::remove(recovered);
  }
}

TEST_F(StartupChecks, ASaveInProgressElsewhereIsLeftAlone) {
  // The file was just written, so it is too recent to be a crash leftover: it is neither found nor
  // reported.
  WriteBytes(folder / ".chamber.ini.kelvora-save-abcdefgh", "being written right now");
  EXPECT_TRUE(FindLeftoverSaves({folder.path()}).empty());
  ReportStartupProblems(loaded, folder / "config" / "machine.reg", prompt);
  EXPECT_TRUE(prompt.messages.empty());
}

// Each unreadable file gets its own message, in order, and the first message says that default
// settings are in use.
TEST_F(StartupChecks, EveryUnreadableSettingsFileIsNamed) {
  loaded.unreadable = {"cannot read /x/chamber.ini: Permission denied",
                       "cannot read /y/machine.reg: Input/output error"};
  ReportStartupProblems(loaded, folder / "config" / "machine.reg", prompt);
  ASSERT_EQ(prompt.messages.size(), 2u);
  EXPECT_NE(prompt.messages[0].text.find("/x/chamber.ini: Permission denied"), std::string::npos);
  EXPECT_NE(prompt.messages[1].text.find("/y/machine.reg"), std::string::npos);
  EXPECT_NE(prompt.messages[0].text.find("default settings"), std::string::npos);
}

}  // namespace
}  // namespace kelvora::station
