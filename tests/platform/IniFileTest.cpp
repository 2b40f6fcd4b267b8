/*
 * Exercises IniFile, which reads and writes sectioned key=value text files through live reads that
 * reread the file, frozen snapshots, and the static helpers FindIn and WithValue that work on text
 * in memory. Section and key names match without regard to case or surrounding blanks, and the
 * first matching section and key win. A missing entry gives the caller's default, and the typed
 * reads convert stored text by fixed rules for partial numbers, quotes and hex. Writes keep every
 * other line, use CR LF throughout, create the file on first write and refuse names or values that
 * would change the file's structure.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <vector>

#include "support/TempFolder.h"

namespace kelvora::platform {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

// As a Windows program and a person with Notepad leave it: CR LF, names in another
// case than the program asks for, blanks around "=", comments, a quoted value.
const std::string kHandWritten =
    "; Kelvora settings, edited by hand\r\n"
    "[system parameters]\r\n"
    "  DEW OVERRIDE = 2 \r\n"
    "remote control file=\"C:\\Data\\remote.txt\"\r\n"
    "; the next one is percent\r\n"
    "Reading Averaging=25\r\n"
    "\r\n"
    "[UNITS]\r\n"
    "Temperature=1\r\n"
    "CustomVelocityConversion=0.0254\r\n"
    "\r\n"
    "[Labels]\r\n"
    "Loop1=Produkt \xB0" "C\r\n";

// Each test gets its own temporary folder, and the file named here does not exist until a test
// writes it.
class IniFileTest : public ::testing::Test {
 protected:
  TempFolder folder;
  IniFile ini{folder / "chamber.ini"};
};

TEST_F(IniFileTest, ReadsAHandWrittenWindowsFile) {
  WriteBytes(ini.path(), kHandWritten);
  // The file has "  DEW OVERRIDE = 2 ", yet a name in another case and without blanks finds it,
  // and the value reads as 2.
  EXPECT_EQ(ini.GetInt("System Parameters", "Dew Override", 0), 2);
  // The surrounding double quotes are stripped and the backslashes come back as plain characters.
  EXPECT_EQ(ini.GetString("System Parameters", "Remote Control File", ""), "C:\\Data\\remote.txt");
  EXPECT_EQ(ini.GetInt("System Parameters", "Reading Averaging", 0), 25);
  EXPECT_EQ(ini.GetInt("Units", "temperature", 0), 1);
  EXPECT_DOUBLE_EQ(ini.GetReal("Units", "CustomVelocityConversion", "0.01"), 0.0254);
  EXPECT_EQ(ini.GetString("labels", "LOOP1", "Product"), "Produkt \xB0" "C");
  // A key of another section, a missing key and a missing section give the default.
  EXPECT_EQ(ini.GetInt("Units", "Dew Override", -1), -1);
  EXPECT_EQ(ini.GetString("Labels", "Loop2", "Air"), "Air");
  EXPECT_EQ(ini.GetString("Graph Time", "mS Update Time", "1000"), "1000");
  EXPECT_FALSE(ini.Find("Units", "Acceleration"));
}

// A snapshot reads the file once: later changes reach live reads, not the snapshot's;
// one taken of a missing file gives the defaults.
TEST_F(IniFileTest, SnapshotReadsTheFileAsItWasWhenTaken) {
  // Taken while the file does not exist, so it holds no settings and keeps giving defaults after
  // the next line writes the file.
  const IniFile none = ini.Snapshot();
  WriteBytes(ini.path(), kHandWritten);
  EXPECT_EQ(none.GetInt("System Parameters", "Dew Override", 7), 7);
  const IniFile once = ini.Snapshot();
  // Written through the live object after `once` was taken, so `once` must still report the 2 it
  // read.
  ASSERT_TRUE(ini.WriteInt("System Parameters", "Dew Override", 3));
  EXPECT_EQ(once.GetInt("System Parameters", "Dew Override", 0), 2);
  EXPECT_EQ(once.GetString("labels", "LOOP1", "Product"), "Produkt \xB0" "C");
  EXPECT_EQ(once.GetString("Labels", "Loop2", "Air"), "Air");
  EXPECT_EQ(once.Snapshot().GetInt("System Parameters", "Dew Override", 0), 2) << "a snapshot's snapshot is itself";
  // The live object rereads the file and sees 3, and a snapshot taken now sees 3 as well.
  EXPECT_EQ(ini.GetInt("System Parameters", "Dew Override", 0), 3);
  EXPECT_EQ(ini.Snapshot().GetInt("System Parameters", "Dew Override", 0), 3);
}

TEST_F(IniFileTest, LineFeedOnlyAndMissingFinalLineEndReadAlike) {
  std::string lf = kHandWritten;
  // Each pass erases the CR of the first remaining CR LF, so the loop ends when only LF line ends
  // are left.
  for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
  lf.pop_back();  // no line end after the last line
  for (const std::string& text : {kHandWritten, lf}) {
    EXPECT_EQ(IniFile::FindIn(text, "System Parameters", "Dew Override"), "2");
    EXPECT_EQ(IniFile::FindIn(text, "Labels", "Loop1"), "Produkt \xB0" "C");
  }
}

TEST_F(IniFileTest, MissingFileGivesDefaultsAndFirstWriteCreatesIt) {
  EXPECT_EQ(ini.GetInt("A", "B", 7), 7);
  EXPECT_EQ(ini.GetString("A", "B", "x"), "x");
  // Reads never create the file.
  EXPECT_FALSE(std::filesystem::exists(ini.path()));
  ASSERT_TRUE(ini.WriteInt("Graph Time", "mS Update Time", 500));
  // The first write creates the file with just the section header and the key, each ending in CR
  // LF.
  EXPECT_EQ(ReadBytes(ini.path()), "[Graph Time]\r\nmS Update Time=500\r\n");
}

TEST_F(IniFileTest, WritesKeepEveryOtherLineAndUseCrLf) {
  WriteBytes(ini.path(), kHandWritten);
  // Rewritten in place as "DEW OVERRIDE=3": the name keeps the spelling already in the file, while
  // the blanks around it and around "=" are dropped.
  ASSERT_TRUE(ini.WriteString("System Parameters", "dew override", "3"));    // existing key
  // The new key goes right after the last key of [UNITS], ahead of the blank line that separates
  // it from [Labels].
  ASSERT_TRUE(ini.WriteString("UNITS", "Velocity", "4"));                   // new key, existing section
  // A new section is appended at the end, preceded by a blank line.
  ASSERT_TRUE(ini.WriteString("Password", "Level", "1"));                   // new section
  const std::string expected =
      "; Kelvora settings, edited by hand\r\n"
      "[system parameters]\r\n"
      "DEW OVERRIDE=3\r\n"
      "remote control file=\"C:\\Data\\remote.txt\"\r\n"
      "; the next one is percent\r\n"
      "Reading Averaging=25\r\n"
      "\r\n"
      "[UNITS]\r\n"
      "Temperature=1\r\n"
      "CustomVelocityConversion=0.0254\r\n"
      "Velocity=4\r\n"
      "\r\n"
      "[Labels]\r\n"
      "Loop1=Produkt \xB0" "C\r\n"
      "\r\n"
      "[Password]\r\n"
      "Level=1\r\n";
  EXPECT_EQ(ReadBytes(ini.path()), expected);
}

TEST_F(IniFileTest, LineFeedFileIsRewrittenWithCrLf) {
  WriteBytes(ini.path(), "[A]\nx=1\ny=2\n");
  ASSERT_TRUE(ini.WriteString("A", "y", "3"));
  // Every line, not only the changed one, gets CR LF on rewrite.
  EXPECT_EQ(ReadBytes(ini.path()), "[A]\r\nx=1\r\ny=3\r\n");
}

TEST_F(IniFileTest, DeleteKeyRemovesOnlyThatLine) {
  WriteBytes(ini.path(), kHandWritten);
  // Only that one line goes; the comment line above it stays.
  ASSERT_TRUE(ini.DeleteKey("system parameters", "READING AVERAGING"));
  EXPECT_FALSE(ini.Find("System Parameters", "Reading Averaging"));
  EXPECT_EQ(ini.GetInt("System Parameters", "Dew Override", 0), 2);
  EXPECT_NE(ReadBytes(ini.path()).find("; the next one is percent\r\n"), std::string::npos);
  // Deleting what is not there changes nothing and creates nothing.
  IniFile other(folder / "absent.ini");
  // Deleting from a file that does not exist reports success and leaves the file missing.
  EXPECT_TRUE(other.DeleteKey("A", "B"));
  EXPECT_FALSE(std::filesystem::exists(other.path()));
}

TEST_F(IniFileTest, EveryAccessRereadsTheFile) {
  IniFile second(ini.path());
  ASSERT_TRUE(ini.WriteInt("Communication", "Controller Type", 3));
  EXPECT_EQ(second.GetInt("Communication", "Controller Type", 0), 3);
  // A change made outside IniFile is seen by the next read of the object that wrote before.
  WriteBytes(ini.path(), "[Communication]\r\nController Type=5\r\n");   // edited outside
  EXPECT_EQ(ini.GetInt("Communication", "Controller Type", 0), 5);
}

TEST(IniIntegerRead, FollowsThePlatformRules) {
  struct Case {
    const char* stored;
    int expected;
  };
  // Digits stop at the first non-digit ("12abc" gives 12, "0x10" gives 0, "1.9" gives 1), text
  // without digits gives 0, an empty or quoted-empty value gives the default 99, and 4294967297 is
  // 2^32 + 1, which comes back as 1.
  const Case cases[] = {
      {"42", 42},          {"  42", 42},        {"-7", -7},          {"+3", 3},
      {"12abc", 12},       {"abc", 0},          {"", 99},            {"\"5\"", 5},
      {"0x10", 0},         {"1.9", 1},          {"4294967297", 1},   {"-", 0},
      {"\"\"", 99},        {"2147483647", 2147483647},
  };
  TempFolder folder;
  IniFile ini(folder / "int.ini");
  for (const Case& c : cases) {
    // Each case overwrites the whole file, so only one k exists at a time.
    WriteBytes(ini.path(), std::string("[S]\r\nk=") + c.stored + "\r\n");
    EXPECT_EQ(ini.GetInt("S", "k", 99), c.expected) << "stored: " << c.stored;
  }
}

TEST(IniStringRead, BufferSizeAndQuotes) {
  TempFolder folder;
  IniFile ini(folder / "s.ini");
  WriteBytes(ini.path(),
             "[Labels]\r\nLoop1=A label longer than twenty bytes\r\nLoop2='single'\r\n"
             "Loop3=\"unbalanced\r\nLoop4=\"\"\r\nLoop5=   \r\n");
  // The size counts a terminating byte, as a C buffer does: 20 leaves 19 characters.
  EXPECT_EQ(ini.GetString("Labels", "Loop1", "", 20), "A label longer than");   // 19 bytes
  EXPECT_EQ(ini.GetString("Labels", "Loop1", ""), "A label longer than twenty bytes");
  EXPECT_EQ(ini.GetString("Labels", "Loop2", ""), "single");
  // An opening quote without its partner stays part of the value.
  EXPECT_EQ(ini.GetString("Labels", "Loop3", ""), "\"unbalanced");
  EXPECT_EQ(ini.GetString("Labels", "Loop4", "x"), "");
  EXPECT_EQ(ini.GetString("Labels", "Loop5", "x"), "");   // present but empty: not the default
  // The size cuts the default too: 9 leaves the 8 bytes "Humidity".
  EXPECT_EQ(ini.GetString("Labels", "Loop9", "Humidity and more text", 9), "Humidity");
  // A size of 1 has room only for the terminator, so the result is empty.
  EXPECT_EQ(ini.GetString("Labels", "Loop1", "", 1), "");
}

TEST(IniRealRead, ConvertsTextLikeTheCLibrary) {
  TempFolder folder;
  IniFile ini(folder / "r.ini");
  WriteBytes(ini.path(), "[S]\r\na=1.5e3\r\nb=abc\r\nc= -2.25xyz\r\nd=\r\n");
  EXPECT_DOUBLE_EQ(ini.GetReal("S", "a", "0"), 1500.0);
  // Text with no number gives 0, as does the empty d; the default 7 is used only when the key is
  // missing.
  EXPECT_DOUBLE_EQ(ini.GetReal("S", "b", "7"), 0.0);
  // Leading blanks are skipped and conversion stops at the first character that cannot continue
  // the number.
  EXPECT_DOUBLE_EQ(ini.GetReal("S", "c", "0"), -2.25);
  EXPECT_DOUBLE_EQ(ini.GetReal("S", "d", "7"), 0.0);
  EXPECT_FLOAT_EQ(static_cast<float>(ini.GetReal("S", "missing", "-299.9")), -299.9f);
}

TEST(IniStruct, KnownWindowsStringAndRoundTrip) {
  TempFolder folder;
  IniFile ini(folder / "struct.ini");
  // Written by the Windows function for the 32-bit integer 1000: E8 03 00 00, checksum EB.
  WriteBytes(ini.path(), "[Window]\r\nPlacement=E8030000EB\r\nLower=e8030000eb\r\n");
  std::array<std::uint8_t, 4> bytes{};
  ASSERT_TRUE(ini.GetStruct("Window", "Placement", bytes));
  EXPECT_EQ(bytes, (std::array<std::uint8_t, 4>{0xE8, 0x03, 0x00, 0x00}));
  // Lower-case hex digits are accepted as well.
  EXPECT_TRUE(ini.GetStruct("Window", "Lower", bytes));

  std::vector<std::uint8_t> record(44);
  // Values wrap modulo 256: byte 0 is 200, byte 1 is 237, byte 2 is 274 - 256 = 18.
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(i * 37 + 200);
  ASSERT_TRUE(ini.WriteStruct("Window", "Record", record));
  const auto stored = ini.Find("Window", "Record");
  ASSERT_TRUE(stored);
  // 44 bytes give 88 hex digits plus 2 for the checksum, 90 characters.
  EXPECT_EQ(stored->size(), 90u);
  EXPECT_EQ(stored->find_first_not_of("0123456789ABCDEF"), std::string::npos);
  std::vector<std::uint8_t> back(44);
  ASSERT_TRUE(ini.GetStruct("Window", "Record", back));
  EXPECT_EQ(back, record);
}

TEST(IniStruct, WrongSizeChecksumOrDigitsFailAndLeaveTheBufferAlone) {
  TempFolder folder;
  IniFile ini(folder / "struct.ini");
  // short holds 3 bytes for a 4-byte buffer, sum has a changed checksum digit, digits contains a
  // G, and odd has one digit too many.
  WriteBytes(ini.path(),
             "[W]\r\nshort=E803EB\r\nsum=E8030000EC\r\ndigits=E8030G00EB\r\nodd=E8030000EB0\r\n");
  for (const char* key : {"short", "sum", "digits", "odd", "missing"}) {
    std::array<std::uint8_t, 4> bytes{1, 2, 3, 4};
    EXPECT_FALSE(ini.GetStruct("W", key, bytes)) << key;
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 4>{1, 2, 3, 4})) << key;
  }
}

TEST(IniWrite, RefusesTextThatWouldChangeTheFileStructure) {
  TempFolder folder;
  IniFile ini(folder / "w.ini");
  ASSERT_TRUE(ini.WriteString("S", "a", "1"));
  const std::string before = ReadBytes(ini.path());
  EXPECT_FALSE(ini.WriteString("S", "b", "x\r\n[Password]\r\nLevel=9"));
  // A "=" in a key, a "]" in a section name and an empty section name are refused as well.
  EXPECT_FALSE(ini.WriteString("S", "c=d", "1"));
  EXPECT_FALSE(ini.WriteString("S]x", "c", "1"));
  EXPECT_FALSE(ini.WriteString("", "c", "1"));
  EXPECT_EQ(ReadBytes(ini.path()), before);
}

TEST(IniWrite, UnwritableFolderFailsAndKeepsTheOldFile) {
  // Root ignores the folder's permissions, so the write would not fail.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  TempFolder folder;
  IniFile ini(folder / "chamber.ini");
  ASSERT_TRUE(ini.WriteString("S", "a", "1"));
  // Only the folder loses its write permission; the file keeps its own, yet the next write must
  // fail and leave "1" in place.
  std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::owner_exec);
  EXPECT_FALSE(ini.WriteString("S", "a", "2"));
  EXPECT_EQ(ini.GetString("S", "a", ""), "1");
}

TEST(IniWrite, FolderThatIsAFileFailsWithoutCreatingAnything) {
  TempFolder folder;
  WriteBytes(folder / "data", "not a folder");
  // The parent of this path is a regular file, so no folder can exist there.
  IniFile ini(folder / "data" / "chamber.ini");
  EXPECT_FALSE(ini.WriteString("S", "a", "1"));
  EXPECT_EQ(ini.GetString("S", "a", "default"), "default");
  EXPECT_EQ(ReadBytes(folder / "data"), "not a folder");
}

TEST(IniWithValue, FirstMatchingSectionAndKeyWin) {
  const std::string text = "[A]\r\nk=1\r\nk=2\r\n[a]\r\nk=3\r\n";
  EXPECT_EQ(IniFile::FindIn(text, "A", "K"), "1");
  // Only the first k of the first matching section changes; "a" matches [A] before [a].
  const std::string updated = IniFile::WithValue(text, "a", "K", "9");
  EXPECT_EQ(updated, "[A]\r\nk=9\r\nk=2\r\n[a]\r\nk=3\r\n");
}

// Reads reuse the parse of unchanged text; any change of the text, even one that keeps
// the file's size and is made in place within the same millisecond, is seen at once.
TEST_F(IniFileTest, EveryReadSeesTheFileAsItIsNow) {
  // Every value has one digit, so each rewrite keeps the file's size; the read must still report
  // the new value.
  for (int round = 0; round < 3; ++round) {
    for (const char* value : {"1", "2", "3"}) {
      WriteBytes(ini.path(), std::string("[Units]\r\nTemperature=") + value + "\r\n[units]\r\nTemperature=9\r\n");
      // The blanks around the key are trimmed, and the later [units] with its 9 does not win over
      // [Units].
      EXPECT_EQ(ini.GetString("UNITS", " temperature ", "x"), value);
    }
  }
  WriteBytes(ini.path(), "Temperature=5\r\n[Units]\r\n");
  // A key line before any section header belongs to no section.
  EXPECT_EQ(ini.GetString("Units", "Temperature", "none"), "none");   // a key before any section
  std::filesystem::remove(ini.path());
  // Once the file is removed, the read gives the default, not a remembered value.
  EXPECT_EQ(ini.GetString("Units", "Temperature", "gone"), "gone");
}

}  // namespace
}  // namespace kelvora::platform
