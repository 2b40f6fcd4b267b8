// `cmake --install` into a fresh prefix lays the files out where a Linux desktop and shell
// look for them, and the installed kelvora-cli finds its shipped files in that prefix and
// writes nothing into it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/CliProcess.h"
#include "support/RampProfile.h"
#include "support/TempFolder.h"

namespace kelvora::cli {
namespace {

namespace fs = std::filesystem;

// Width and height from a PNG's header.
std::pair<std::uint32_t, std::uint32_t> PngSize(const fs::path& file) {
  // Returns {0, 0} for a short file or one without "PNG" at bytes 1 to 3, so the size comparison
  // fails instead of reading past the end. Width and height are the big-endian words at bytes 16
  // and 20 of the IHDR chunk.
  const std::string bytes = test::ReadBytes(file);
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
  auto be32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}

// Maps each path under the folder to its last write time. Comparing two snapshots shows any file
// added, removed or rewritten.
std::map<std::string, fs::file_time_type> Snapshot(const fs::path& folder) {
  std::map<std::string, fs::file_time_type> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) files[entry.path().string()] = entry.last_write_time();
  return files;
}

class InstallTree : public ::testing::Test {
 protected:
  InstallTree() {
    // Installs the build tree one level above the bin folder into root/usr, with binaries
    // stripped.
    const test::CliOutcome o = test::RunProgram(
        {"cmake", "--install", std::string(KELVORA_BIN_DIR) + "/..", "--prefix", prefix().string(), "--strip"},
        root.path());
    // The flag lets each test assert on the install instead of going on against an empty prefix.
    installed = o.status == 0;
    EXPECT_TRUE(installed) << o.out << o.err;
  }
  fs::path prefix() const { return root / "usr"; }

  test::TempFolder root;
  bool installed = false;
  // The desktop files are expected only when the build produced the kelvora program.
  const bool gui = fs::exists(fs::path(KELVORA_BIN_DIR) / "kelvora");
};

TEST_F(InstallTree, PutsEveryFileWhereTheDesktopAndShellLook) {
  ASSERT_TRUE(installed);
  std::vector<std::string> expected = {
      "bin/kelvora-cli",
      "share/kelvora/templates/Chamber/Test Report.rtf",
      "share/kelvora/templates/Chamber/Test Specification.rtf",
      "share/man/man1/kelvora-cli.1.gz",
      "share/bash-completion/completions/kelvora-cli",
      "share/doc/kelvora/copyright",
      "share/doc/kelvora/changelog.gz",
  };
  if (gui) {
    expected.insert(expected.end(), {"bin/kelvora", "share/man/man1/kelvora.1.gz",
                                     "share/applications/org.kelvora.Kelvora.desktop",
                                     "share/metainfo/org.kelvora.Kelvora.metainfo.xml",
                                     "share/mime/packages/kelvora.xml"});
  }
  for (const auto& file : expected) EXPECT_TRUE(fs::is_regular_file(prefix() / file)) << file;
  if (!gui) return;
  // Each hicolor icon folder must hold a square PNG of its own size, such as 48x48 for 48 pixels.
  for (std::uint32_t size : {16u, 22u, 24u, 32u, 48u, 64u, 128u, 256u, 512u}) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    EXPECT_EQ(PngSize(prefix() / "share/icons/hicolor" / name / "apps/kelvora.png"), std::make_pair(size, size))
        << name;
  }
  if (test::ProgramInstalled("desktop-file-validate")) {
    const auto o = test::RunProgram(
        {"desktop-file-validate", (prefix() / "share/applications/org.kelvora.Kelvora.desktop").string()}, root.path());
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    // Passing is not enough: the validator must also print no warnings.
    EXPECT_EQ(o.out + o.err, "");
  }
  if (test::ProgramInstalled("appstreamcli")) {
    // --no-net keeps the validation off the network, and --strict turns its warnings into
    // failures.
    const auto o = test::RunProgram({"appstreamcli", "validate", "--no-net", "--strict",
                                     (prefix() / "share/metainfo/org.kelvora.Kelvora.metainfo.xml").string()},
                                    root.path());
    EXPECT_EQ(o.status, 0) << o.out << o.err;
  }
}

TEST_F(InstallTree, InstalledProgramFindsItsShippedFilesAndWritesNothingBesideItself) {
  ASSERT_TRUE(installed);
  const fs::path data = root / "data";
  const std::string profile = (root / "Oven.qcp").string();
  // Only the empty data folder is created here; its templates must come from the installed prefix.
  fs::create_directories(data);
  ASSERT_TRUE(test::WriteRampProfile(profile, data.string() + "/", (root / "out").string()));
  // The copy in <prefix>/share/kelvora/ is the one a fresh data folder gets, not the
  // build folder's: mark it to tell.
  const std::string marked = "{\\rtf1 the installed copy}\r\n";
  // The mark is written before the snapshot below, so this write is not counted as the program
  // writing into the prefix.
  test::WriteBytes(prefix() / "share/kelvora/templates/Chamber/Test Report.rtf", marked);
  const auto before = Snapshot(prefix());
  // The installed binary is run, not the build's, with the profile and the Test Specification
  // template in the data folder.
  const test::CliOutcome o =
      test::RunCli((prefix() / "bin/kelvora-cli").string(), data, root.path(),
                   {"report", profile, (data / "Templates/Chamber/Test Specification.rtf").string(),
                    (root / "spec.rtf").string()});
  EXPECT_EQ(o.status, 0) << o.err;
  // Matching the mark proves the data folder's Test Report was copied from <prefix>/share/kelvora.
  EXPECT_EQ(test::ReadBytes(data / "Templates/Chamber/Test Report.rtf"), marked);
  EXPECT_NE(test::ReadBytes(root / "spec.rtf").find("Test Specification"), std::string::npos);
  // Unchanged paths and write times show the run wrote nothing under the prefix.
  EXPECT_EQ(Snapshot(prefix()), before);
}

}  // namespace
}  // namespace kelvora::cli
