// Whole-file saves and whole-file reads at their edges: links, read-only files, the
// umask, names another writer took, failures half-way, and inputs that are not files.
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace kelvora::platform {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

// Counts the folder's entries of every kind, without recursion; the tests use it to show that no
// temporary file is left behind.
int FilesIn(const fs::path& folder) {
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
  return n;
}

// The stat result is not checked; the mask keeps the permission, setuid, setgid and sticky bits.
mode_t ModeOf(const fs::path& file) {
  struct stat info {};
  ::stat(file.c_str(), &info);
  return info.st_mode & 07777;
}

// A save through a symlink replaces the file the link points to and leaves the link itself in
// place; the two entries are the link and the "real" folder.
TEST(AtomicFile, ALinkIsFollowedAndStaysALink) {
  TempFolder folder;
  fs::create_directories(folder / "real");
  WriteBytes(folder / "real" / "chamber.ini", "old");
  fs::create_symlink("real/chamber.ini", folder / "chamber.ini");
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(folder / "chamber.ini", std::string_view("new"), &error)) << error;
  EXPECT_TRUE(fs::is_symlink(folder / "chamber.ini"));
  EXPECT_EQ(ReadBytes(folder / "real" / "chamber.ini"), "new");
  EXPECT_EQ(FilesIn(folder.path()), 2);   // nothing left beside the link
  EXPECT_EQ(FilesIn(folder / "real"), 1);
}

// A 0444 file is refused with a message naming the file, its contents are kept, and no temporary
// file remains.
TEST(AtomicFile, AReadOnlyFileIsRefusedWithAMessage) {
  TempFolder folder;
  const fs::path file = folder / "Profile.qcp";
  WriteBytes(file, "kept");
  ::chmod(file.c_str(), 0444);
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(file, std::string_view("replaced"), &error));
  EXPECT_NE(error.find("read-only"), std::string::npos) << error;
  EXPECT_NE(error.find(file.string()), std::string::npos) << error;
  EXPECT_EQ(ReadBytes(file), "kept");
  EXPECT_EQ(FilesIn(folder.path()), 1);
}

// A new file gets 0666 minus the umask, e.g. umask 027 gives 0640; a file being replaced keeps its
// own mode instead.
TEST(AtomicFile, NewFilesFollowTheUmaskAndReplacedFilesKeepTheirMode) {
  TempFolder folder;
  const struct {
    mode_t umask;
    mode_t expected;
  } cases[] = {{022, 0644}, {077, 0600}, {002, 0664}, {027, 0640}};
  for (const auto& c : cases) {
    const mode_t old = ::umask(c.umask);
    const fs::path file = folder / ("new-" + std::to_string(c.umask));
    const bool written = WriteFileAtomically(file, std::string_view("x"));
    ::umask(old);
    ASSERT_TRUE(written);
    EXPECT_EQ(ModeOf(file), c.expected) << std::oct << c.umask;
  }
  const fs::path kept = folder / "kept";
  WriteBytes(kept, "a");
  ::chmod(kept.c_str(), 0640);
  ASSERT_TRUE(WriteFileAtomically(kept, std::string_view("b")));
  EXPECT_EQ(ModeOf(kept), 0640u);
}

// The first save creates the file; once a file exists under that name, KeepExisting reports Exists
// and leaves its contents alone.
TEST(AtomicFile, KeepExistingNeverReplacesAFile) {
  TempFolder folder;
  const fs::path file = folder / "Dec08-1342-0001.qcd";
  const std::string bytes = "second run";
  const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  EXPECT_EQ(SaveFileAtomically(file, span, SaveMode::KeepExisting), SaveResult::Written);
  WriteBytes(file, "first run");
  EXPECT_EQ(SaveFileAtomically(file, span, SaveMode::KeepExisting), SaveResult::Exists);
  EXPECT_EQ(ReadBytes(file), "first run");
  EXPECT_EQ(FilesIn(folder.path()), 1);
}

TEST(AtomicFile, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  TempFolder folder;
  const fs::path file = folder / "data.qcd";
  WriteBytes(file, "old");
  // A file-size limit makes the write fail half-way, as a full disk would.
  const int status = test::RunInChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    const bool ok = WriteFileAtomically(file, std::string(100000, 'x'), &error);
    return ok ? 1 : (error.find(file.string()) != std::string::npos ? 0 : 2);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadBytes(file), "old");
  EXPECT_EQ(FilesIn(folder.path()), 1);
}

TEST(AtomicFile, ReadsRefuseWhatIsNotASaneRegularFile) {
  TempFolder folder;
  const fs::path fifo = folder / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(folder / "dir");
  WriteBytes(folder / "big", std::string(2000, 'x'));
  // A link that points at itself, so it can never be opened.
  fs::create_symlink("loop", folder / "loop");
  const struct {
    fs::path file;
    ReadResult expected;
    const char* reason;
  } cases[] = {
      {fifo, ReadResult::Failed, "not a regular file"},
      {folder / "dir", ReadResult::Failed, "folder"},
      {"/dev/zero", ReadResult::Failed, "not a regular file"},
      {folder / "big", ReadResult::Failed, "larger than"},
      {folder / "loop", ReadResult::Failed, "cannot read"},
      {folder / "missing", ReadResult::Missing, ""},
  };
  for (const auto& c : cases) {
    std::string bytes, error;
    // The limit of 1000 bytes makes the 2000-byte file too large; the missing file gives Missing
    // rather than Failed.
    EXPECT_EQ(ReadExistingFile(c.file, bytes, &error, 1000), c.expected) << c.file;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.file << ": " << error;
  }
  std::string bytes;
  // Without the limit argument the same 2000-byte file is read whole.
  EXPECT_EQ(ReadExistingFile(folder / "big", bytes), ReadResult::Read);
  EXPECT_EQ(bytes.size(), 2000u);
}

}  // namespace
}  // namespace kelvora::platform
