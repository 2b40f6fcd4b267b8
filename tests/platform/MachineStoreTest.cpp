#include "platform/MachineStore.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "support/TempFolder.h"

namespace kelvora::platform {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

class MachineStoreTest : public ::testing::Test {
 protected:
  TempFolder folder;
  MachineStore store{folder / "config" / "machine.reg"};
};

TEST_F(MachineStoreTest, ThreeKindsRoundTripUnderCaseInsensitivePaths) {
  const std::vector<std::uint8_t> placement{0x2C, 0, 0, 0, 0xFF, 0x80};
  ASSERT_TRUE(store.SetString("", "Data Path", "/srv/kelvora/"));
  ASSERT_TRUE(store.SetNumber("Big Display", "Channels", 0xFFFFFFFFu));
  ASSERT_TRUE(store.SetBinary("Toolbars", "Chamber", placement));
  // The string holds quotes, backslashes, CR LF, a high byte and a control byte; all must come
  // back unchanged.
  ASSERT_TRUE(store.SetString("Oscivane\\", "Test", "a \"quoted\" \\ name\r\nwith \xB0 and \x01"));

  // A new object on the same file, so the values below come from the file itself.
  MachineStore reopened(store.file());
  EXPECT_EQ(reopened.GetString("", "data path"), "/srv/kelvora/");
  EXPECT_EQ(reopened.GetNumber("big display", "CHANNELS"), 0xFFFFFFFFu);
  EXPECT_EQ(reopened.GetBinary("/toolbars/", "Chamber"), placement);
  EXPECT_EQ(reopened.GetString("OSCIVANE", "Test"), "a \"quoted\" \\ name\r\nwith \xB0 and \x01");
  EXPECT_TRUE(reopened.KeyExists("Big Display"));
  EXPECT_FALSE(reopened.KeyExists("Printer"));

  // Setting an existing name replaces its value.
  ASSERT_TRUE(store.SetNumber("Big Display", "Channels", 3));   // replaces, does not add
  EXPECT_EQ(store.GetNumber("Big Display", "Channels"), 3u);
  ASSERT_TRUE(store.DeleteValue("big display", "channels"));
  EXPECT_FALSE(store.GetNumber("Big Display", "Channels"));
}

TEST_F(MachineStoreTest, ValueOfAnotherKindReadsAsMissing) {
  ASSERT_TRUE(store.SetString("", "Vendor", "3"));
  ASSERT_TRUE(store.SetNumber("Printer", "Left", 7));
  EXPECT_FALSE(store.GetNumber("", "Vendor"));
  EXPECT_FALSE(store.GetBinary("", "Vendor"));
  EXPECT_FALSE(store.GetBinary("Printer", "Left"));
  EXPECT_FALSE(store.GetString("Printer", "Left"));
}

TEST_F(MachineStoreTest, NestedKeysAndTheParentKey) {
  ASSERT_TRUE(store.SetNumber("Graphs/Cursor", "Width", 2));
  EXPECT_TRUE(store.KeyExists("Graphs"));
  EXPECT_TRUE(store.KeyExists("graphs\\cursor"));
  // A prefix of an existing key's name is not that key.
  EXPECT_FALSE(store.KeyExists("Graph"));
  // A value in the nested key is not visible in its parent.
  EXPECT_FALSE(store.GetNumber("Graphs", "Width"));
}

TEST_F(MachineStoreTest, MissingOrDamagedFileReadsAsEmpty) {
  EXPECT_FALSE(store.GetString("", "Data Path"));
  const std::string damaged[] = {
      "garbage\n",
      "KELVORA MACHINE STORE 1\n[]\n\"Data Path\"=\"/unterminated\n",
      "KELVORA MACHINE STORE 1\n\"before any key\"=dword:00000001\n",
      "KELVORA MACHINE STORE 1\n[]\n\"Vendor\"=dword:3\n",
      "KELVORA MACHINE STORE 1\n[]\n\"Bin\"=hex:0,1\n",
      std::string("KELVORA MACHINE STORE 1\n[]\n\"A\"=\"x\\q\"\n"),
      std::string("\0\xFF\xFE", 3),
  };
  // The store's "config" folder does not exist until created here.
  std::filesystem::create_directories(store.file().parent_path());
  for (const std::string& bytes : damaged) {
    WriteBytes(store.file(), bytes);
    EXPECT_FALSE(store.GetString("", "Data Path")) << bytes;
    EXPECT_FALSE(store.GetNumber("", "Vendor")) << bytes;
    EXPECT_FALSE(store.KeyExists("Printer")) << bytes;
  }
}

TEST_F(MachineStoreTest, WritingOverADamagedFileKeepsItAside) {
  std::filesystem::create_directories(store.file().parent_path());
  WriteBytes(store.file(), "half a file [");
  ASSERT_TRUE(store.SetNumber("", "Vendor", 2));
  EXPECT_EQ(store.GetNumber("", "Vendor"), 2u);
  auto aside = store.file();
  // The damaged bytes sit under the store's name with ".damaged" appended.
  aside += ".damaged";
  EXPECT_EQ(ReadBytes(aside), "half a file [");
}

TEST(MachineStoreDefaultFile, FollowsTheEnvironment) {
  const char* saved[] = {getenv("KELVORA_CONFIG_HOME"), getenv("XDG_CONFIG_HOME"), getenv("HOME")};
  // Copies the values, since the pointers getenv returned may not stay valid once the variables
  // are set again.
  const std::string keep[] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : "", saved[2] ? saved[2] : ""};
  setenv("HOME", "/home/op", 1);
  setenv("XDG_CONFIG_HOME", "/xdg", 1);
  setenv("KELVORA_CONFIG_HOME", "/etc/kelvora", 1);
  EXPECT_EQ(MachineStore::DefaultFile(), "/etc/kelvora/machine.reg");
  unsetenv("KELVORA_CONFIG_HOME");
  // Without KELVORA_CONFIG_HOME, a kelvora folder under XDG_CONFIG_HOME is used.
  EXPECT_EQ(MachineStore::DefaultFile(), "/xdg/kelvora/machine.reg");
  setenv("XDG_CONFIG_HOME", "", 1);
  // An empty XDG_CONFIG_HOME counts as unset, so HOME/.config is used.
  EXPECT_EQ(MachineStore::DefaultFile(), "/home/op/.config/kelvora/machine.reg");
  const char* names[] = {"KELVORA_CONFIG_HOME", "XDG_CONFIG_HOME", "HOME"};
  for (int i = 0; i < 3; ++i) {
    // Restores each variable, unsetting those that were not set at the start.
    if (saved[i]) setenv(names[i], keep[i].c_str(), 1); else unsetenv(names[i]);
  }
}

}  // namespace
}  // namespace kelvora::platform
