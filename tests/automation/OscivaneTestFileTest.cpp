#include "automation/OscivaneTestFile.h"

#include <gtest/gtest.h>

#include "platform/IniFile.h"
#include "platform/MachineStore.h"
#include "support/TempFolder.h"

namespace kelvora::automation {
namespace {

class OscivaneTestFileChoice : public ::testing::Test {
 protected:
  void Ini(const std::string& text) { test::WriteBytes(folder / "chamber.ini", text); }
  platform::FileChoice Choice(std::string_view rowName, std::string_view remembered, int row = 3,
                              int points = 12) {
    return OscivaneTestChoice(rowName, remembered, ini, data, row, points);
  }

  test::TempFolder folder;
  platform::IniFile ini{folder / "chamber.ini"};
  std::string data = "/srv/kelvora/";
};

TEST_F(OscivaneTestFileChoice, StartingNameAndKind) {
  Ini("[System Startup]\r\nLast Test=2\r\nLast Shock Test=/t/last shock.qkp\r\n");
  struct Case {
    const char* rowName;
    const char* remembered;
    const char* initial;
    int filterIndex;
    const char* extension;
  } cases[] = {
      {"/t/random.qrp", "/t/x.qsp", "/t/random.qrp", 2, "qrp"},
      {"/t/shock.qkp", "", "/t/shock.qkp", 3, "qkp"},
      {"/t/sor.qop", "", "/t/sor.qop", 4, "qop"},
      {"/t/replay.qfp", "", "/t/replay.qfp", 5, "qfp"},
      {"/t/sine.qsp", "", "/t/sine.qsp", 1, "qsp"},
      // The ending is compared exactly: upper case and other endings count as sine.
      {"/t/RANDOM.QRP", "", "/t/RANDOM.QRP", 1, "qsp"},
      {"/t/plan.qtl", "", "/t/plan.qtl", 1, "qsp"},
      // A row name under 5 characters gives way to the remembered one.
      {"a.qr", "/t/remembered.qkp", "/t/remembered.qkp", 3, "qkp"},
      // Without an ending the kind is the last test type run: 2, random.
      {"/t/noending", "", "/t/noending", 2, "qrp"},
      // Names in Windows-1252 reach the dialog as the file system's UTF-8.
      {"/t/\xB0" "C.qsp", "", "/t/\xC2\xB0" "C.qsp", 1, "qsp"},
  };
  for (const Case& c : cases) {
    const platform::FileChoice choice = Choice(c.rowName, c.remembered);
    EXPECT_EQ(choice.initialPath, c.initial) << c.rowName;
    EXPECT_EQ(choice.filterIndex, c.filterIndex) << c.rowName;
    EXPECT_EQ(choice.defaultExtension, c.extension) << c.rowName;
  }
}

TEST_F(OscivaneTestFileChoice, WithoutANameTheKindsLastFileOrItsDefault) {
  struct Case {
    const char* ini;
    const char* initial;
    int filterIndex;
  } cases[] = {
      // Last Test missing (7): sine, no last sine file: its default under the data folder.
      {"", "/srv/kelvora/Profiles/Default.qsp", 1},
      {"[System Startup]\r\nLast Test=4\r\nLast Shock Test=/t/last shock.qkp\r\n", "/t/last shock.qkp", 3},
      {"[System Startup]\r\nLast Test=3\r\nLast Sine-on-Random Test=\r\n", "/srv/kelvora/Profiles/Default.qop", 4},
      {"[System Startup]\r\nLast Test=6\r\n", "/srv/kelvora/Profiles/Default.qfp", 5},
      {"[System Startup]\r\nLast Test=1\r\nLast Sine Test=/t/s.qsp\r\n", "/t/s.qsp", 1},
  };
  for (const Case& c : cases) {
    Ini(c.ini);
    const platform::FileChoice choice = Choice("", "");
    EXPECT_EQ(choice.initialPath, c.initial) << c.ini;
    EXPECT_EQ(choice.filterIndex, c.filterIndex) << c.ini;
  }
  // An unknown last test type discards a name without an ending.
  Ini("[System Startup]\r\nLast Test=5\r\nLast Sine Test=/t/s.qsp\r\n");
  EXPECT_EQ(Choice("/t/noending", "").initialPath, "/t/s.qsp");
}

TEST_F(OscivaneTestFileChoice, DialogTitleFilterAndRecentFolders) {
  const platform::FileChoice choice = Choice("/t/a.qsp", "", 3, 12);
  EXPECT_FALSE(choice.save);
  EXPECT_EQ(choice.title, "Select Remote Test Step #3");
  EXPECT_EQ(choice.recentFolders, "Oscivane");
  EXPECT_EQ(choice.filter, kOscivaneTestFilter);
  // The number never passes the last row.
  EXPECT_EQ(Choice("/t/a.qsp", "", 15, 12).title, "Select Remote Test Step #11");
  EXPECT_EQ(Choice("/t/a.qsp", "", 0, 1).title, "Select Remote Test Step #0");
}

TEST(OscivaneTestFile, RememberedTestAndSchedules) {
  test::TempFolder folder;
  platform::MachineStore store(folder / "machine.reg");
  EXPECT_EQ(RememberedOscivaneTest(store), "");
  ASSERT_TRUE(RememberOscivaneTest(store, "/t/sine.qsp"));
  EXPECT_EQ(store.GetString("Oscivane", "Test"), "/t/sine.qsp");
  EXPECT_EQ(RememberedOscivaneTest(store), "/t/sine.qsp");
  ASSERT_TRUE(RememberOscivaneTest(store, std::string(300, 'x')));
  EXPECT_EQ(RememberedOscivaneTest(store).size(), 255u);

  for (const char* schedule : {"/t/plan.qtl", "/t/PLAN.QTL", "a.Qtl", "qtl"}) EXPECT_TRUE(IsOscivaneSchedule(schedule));
  for (const char* test : {"/t/sine.qsp", "", "tl", "/t/plan.qtl "}) EXPECT_FALSE(IsOscivaneSchedule(test));
}

}  // namespace
}  // namespace kelvora::automation
