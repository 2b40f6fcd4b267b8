// Programs run without a shell, and private temporary files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/Process.h"
#include "platform/TempFile.h"
#include "support/TempFolder.h"

namespace kelvora::platform {
namespace {

namespace fs = std::filesystem;

TEST(Process, ArgumentsArriveAsGivenAndExitCodesComeBack) {
  ProcessOptions capture;
  capture.captureOutput = true;
  // A name full of shell syntax is one argument, never a command.
  const ProcessResult echo = RunProcess({"printf", "%s|", "a b", "$(touch /tmp/kelvora-pwned)", "'; rm -rf x"}, capture);
  EXPECT_TRUE(echo.Succeeded());
  EXPECT_EQ(echo.output, "a b|$(touch /tmp/kelvora-pwned)|'; rm -rf x|");
  // This file would exist only if a shell had run the $(...) text.
  EXPECT_FALSE(fs::exists("/tmp/kelvora-pwned"));

  const ProcessResult fails = RunProcess({"false"});
  // The program ran and ended, but with a nonzero exit code.
  EXPECT_TRUE(fails.started);
  EXPECT_TRUE(fails.finished);
  EXPECT_NE(fails.exitCode, 0);
  EXPECT_FALSE(fails.Succeeded());

  const ProcessResult missing = RunProcess({"kelvora-no-such-program"});
  // A program that cannot be found is reported as not started.
  EXPECT_FALSE(missing.started);
  EXPECT_FALSE(FindProgram("kelvora-no-such-program"));
  EXPECT_TRUE(FindProgram("sh"));

  ProcessOptions brief;
  brief.timeout = std::chrono::milliseconds(100);
  const ProcessResult slow = RunProcess({"sleep", "5"}, brief);
  EXPECT_TRUE(slow.started);
  // With a 100 ms timeout, the 5 s sleep is still running when RunProcess returns.
  EXPECT_FALSE(slow.finished);   // left running, reaped in the background
}

TEST(TempFile, PrivateUniqueFilesInTheUsersTemporaryFolder) {
  test::TempFolder folder;
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  // A trailing slash is dropped from the returned folder.
  setenv("TMPDIR", (folder.path().string() + "/").c_str(), 1);
  EXPECT_EQ(TemporaryFolder(), folder.path().string());
  setenv("TMPDIR", (folder / "missing").c_str(), 1);
  // A TMPDIR that does not exist falls back to /tmp.
  EXPECT_EQ(TemporaryFolder(), "/tmp");
  if (old) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");

  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    const std::optional<std::string> file = WriteNewTemporaryFile(folder.path().string(), "zyx", ".rtf", "body");
    ASSERT_TRUE(file);
    EXPECT_EQ(fs::path(*file).filename().string().substr(0, 3), "zyx");
    EXPECT_EQ(fs::path(*file).extension(), ".rtf");
    EXPECT_EQ(test::ReadBytes(*file), "body");
    struct stat st {};
    ASSERT_EQ(::stat(file->c_str(), &st), 0);
    // Only the owner may read and write each file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    names.insert(*file);
  }
  // Twenty calls give twenty distinct names.
  EXPECT_EQ(names.size(), 20u);
  // A folder that does not exist gives an empty result.
  EXPECT_FALSE(WriteNewTemporaryFile((folder / "missing").string(), "zyx", ".txt", "x"));
  const std::optional<std::string> dir = MakeTemporaryFolder(folder.path().string(), "lo-");
  ASSERT_TRUE(dir);
  EXPECT_TRUE(fs::is_directory(*dir));
}

}  // namespace
}  // namespace kelvora::platform
