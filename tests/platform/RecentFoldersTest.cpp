/*
 * Exercises recent-folder lists: the pure function WithRecentFolder, which puts a folder first,
 * drops duplicates and trailing slashes and keeps at most ten, and RecentFolders, which keeps one
 * such list per purpose in a MachineStore as values Dir0, Dir1 and so on under the purpose's key.
 * Stored returns what the store holds, while Offered leaves out folders that no longer exist.
 */
#include "platform/RecentFolders.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/MachineStore.h"
#include "support/TempFolder.h"

namespace kelvora::platform {
namespace {

using Folders = std::vector<std::string>;

TEST(RecentFolderList, NewestFirstNoDuplicatesAtMostTen) {
  const Folders ten{"/0", "/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8", "/9"};
  struct Case {
    const char* what;
    Folders list;
    const char* added;
    Folders expected;
  } cases[] = {
      {"into an empty list", {}, "/srv/data", {"/srv/data"}},
      {"a new one goes first", {"/a", "/b"}, "/c", {"/c", "/a", "/b"}},
      {"a known one moves up", {"/a", "/b", "/c"}, "/c", {"/c", "/a", "/b"}},
      {"the first one stays", {"/a", "/b"}, "/a", {"/a", "/b"}},
      {"a trailing slash is the same folder", {"/a", "/b/"}, "/b", {"/b", "/a"}},
      {"added with a slash, kept without", {"/a"}, "/b//", {"/b", "/a"}},
      {"the root stays the root", {"/a"}, "/", {"/", "/a"}},
      {"the eleventh falls off", ten, "/new", {"/new", "/0", "/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8"}},
      {"a known one in a full list", ten, "/9", {"/9", "/0", "/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8"}},
      {"nothing added for an empty name", {"/a"}, "", {"/a"}},
  };
  // Each case starts from its own list, and its label names the case on failure.
  for (const Case& c : cases) EXPECT_EQ(WithRecentFolder(c.list, c.added), c.expected) << c.what;
}

class RecentFoldersInTheStore : public ::testing::Test {
 protected:
  // Creates a real folder, so that Offered can find it on disk.
  std::string Folder(const std::string& name) {
    std::filesystem::create_directories(folder / name);
    return (folder / name).string();
  }
  test::TempFolder folder;
  MachineStore store{folder / "machine.reg"};
};

TEST_F(RecentFoldersInTheStore, KeptPerPurposeAsDirValuesAndGoneFoldersNotOffered) {
  const std::string a = Folder("a"), b = Folder("b"), gone = Folder("gone");
  RecentFolders data(store, "Data");
  // The folder of the file name is remembered, not the file.
  ASSERT_TRUE(data.RememberFolderOf(gone + "/old.csv"));
  ASSERT_TRUE(data.RememberFolderOf(a + "/run 1.csv"));
  ASSERT_TRUE(data.RememberFolderOf(b + "/run 2.mat"));
  ASSERT_TRUE(RecentFolders(store, "Template").Remember(a));

  EXPECT_EQ(store.GetString("Data", "Dir0"), b);
  EXPECT_EQ(store.GetString("Data", "Dir1"), a);
  EXPECT_EQ(store.GetString("Data", "Dir2"), gone);
  EXPECT_EQ(store.GetString("Template", "Dir0"), a);
  EXPECT_FALSE(store.GetString("Template", "Dir1"));

  std::filesystem::remove(gone);
  EXPECT_EQ(data.Stored(), (Folders{b, a, gone}));   // kept: a mount may come back
  EXPECT_EQ(data.Offered(), (Folders{b, a}));
  EXPECT_EQ(RecentFolders(store, "Oscivane").Offered(), Folders{});
}

TEST_F(RecentFoldersInTheStore, AListWithGapsIsWrittenBackWithoutThem) {
  // Written by hand or by another program: Dir1 missing, Dir3 empty, Dir5 a duplicate.
  store.SetString("Profile", "Dir0", "/p0");
  store.SetString("Profile", "Dir2", "/p2");
  store.SetString("Profile", "Dir3", "");
  store.SetString("Profile", "Dir5", "/p0");
  RecentFolders profile(store, "Profile");
  // Dir2 is read although Dir1 is missing; the empty Dir3 and the repeated /p0 in Dir5 are
  // dropped.
  EXPECT_EQ(profile.Stored(), (Folders{"/p0", "/p2"}));
  ASSERT_TRUE(profile.Remember("/new"));
  EXPECT_EQ(profile.Stored(), (Folders{"/new", "/p0", "/p2"}));
  // Remember writes the list back as Dir0 to Dir2, so the leftover names are removed.
  EXPECT_FALSE(store.GetString("Profile", "Dir3"));
  EXPECT_FALSE(store.GetString("Profile", "Dir5"));
}

TEST_F(RecentFoldersInTheStore, NoPurposeNoListAndANameWithoutFolder) {
  RecentFolders none(store, "");
  // With no purpose nothing is kept, yet Remember reports success and no store file is created.
  EXPECT_TRUE(none.Remember("/a"));
  EXPECT_EQ(none.Stored(), Folders{});
  EXPECT_FALSE(std::filesystem::exists(store.file()));
  RecentFolders data(store, "Data");
  // A bare file name has no folder, so nothing is added; "/top.csv" gives the root "/".
  EXPECT_TRUE(data.RememberFolderOf("default.qcd"));
  EXPECT_TRUE(data.RememberFolderOf("/top.csv"));
  EXPECT_EQ(data.Stored(), Folders{"/"});
}

}  // namespace
}  // namespace kelvora::platform
