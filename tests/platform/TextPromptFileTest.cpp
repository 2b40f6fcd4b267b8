/*
 * Tests four platform helpers: the CP1252 and UTF-8 conversions with an ASCII-only case-blind
 * compare, number parsing and formatting that ignore the process locale, the prompt classes, and
 * atomic file writing and reading. The prompt tests use SafeDefault(), a StderrPrompt given at
 * most one scripted answer, and a RecordingPrompt that answers from queues and records every call.
 * The number tests switch LC_NUMERIC to a German locale and back to "C", because the numeric
 * locale is process-wide state that later checks depend on.
 */
#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>

#include <clocale>
#include <cmath>

#include "platform/AtomicFile.h"
#include "platform/Prompt.h"
#include "platform/Text.h"
#include "support/TempFolder.h"

namespace kelvora::platform {
namespace {

TEST(Text, Cp1252AndUtf8) {
  EXPECT_EQ(Cp1252ToUtf8("G\xB2/Hz"), "G\u00B2/Hz");
  EXPECT_EQ(Cp1252ToUtf8("\xB0" "C"), "\u00B0C");
  // 0x80 and 0x9F map to the euro sign and Y with diaeresis. 0x81 has no CP1252 character, so it
  // passes through as U+0081, which lets all 256 bytes round-trip, as checked below.
  EXPECT_EQ(Cp1252ToUtf8("\x80\x9F\x81"), "\u20AC\u0178\u0081");
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
  EXPECT_EQ(Utf8ToCp1252("\u4E2D x"), "? x");
  EXPECT_EQ(Utf8ToCp1252("a\xC3"), "a?");        // cut sequence
  EXPECT_EQ(Utf8ToCp1252("\xC0\xAF"), "??");      // overlong
  EXPECT_TRUE(IsValidUtf8("m/s\u00B2"));
  EXPECT_FALSE(IsValidUtf8("m/s\xB2"));
  EXPECT_TRUE(EqualsNoCase("Dew Override", "DEW override"));
  EXPECT_FALSE(EqualsNoCase("Dew", "Dew "));
  EXPECT_FALSE(EqualsNoCase("\xE9", "\xC9"));      // ASCII only
}

TEST(Text, NumberParsingIgnoresTheProcessLocale) {
  // A German desktop locale would make strtod stop at the point; settings must not care.
  const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  EXPECT_DOUBLE_EQ(ParseDoubleLikeAtof(" 0.01"), 0.01);
  EXPECT_EQ(FormatC("%.16g", 0.5), "0.5");
  if (german) std::setlocale(LC_NUMERIC, "C");
  // These parse the way atof does: overflow gives HUGE_VAL, trailing text such as "kg" is ignored,
  // and a lone "." reads as 0.
  EXPECT_DOUBLE_EQ(ParseDoubleLikeAtof("1e400"), HUGE_VAL);
  EXPECT_DOUBLE_EQ(ParseDoubleLikeAtof("-12.5kg"), -12.5);
  EXPECT_DOUBLE_EQ(ParseDoubleLikeAtof("."), 0.0);
  // Like atoi: leading blanks, the sign and leading zeros are taken, and parsing stops at 'x',
  // giving -12.
  EXPECT_EQ(ParseIntLikeAtoi(" -0012x"), -12);
}

TEST(Text, AnOperatorsNumberIsTheWholeEntryAndFinite) {
  const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  EXPECT_EQ(ParseFiniteNumber(" 12.5 "), 12.5);
  if (german) std::setlocale(LC_NUMERIC, "C");
  struct Case { const char* text; std::optional<double> value; };
  // Unlike the atof-style parsers, ParseFiniteNumber needs the whole entry, apart from surrounding
  // whitespace, to be one finite number. A comma decimal, a unit suffix, an overflow to infinity,
  // nan and inf all give nullopt.
  const Case cases[] = {
      {"-40", -40.0}, {"1e3", 1000.0}, {"\t0.25\n", 0.25},
      {"", std::nullopt}, {"  ", std::nullopt}, {"12,5", std::nullopt}, {"12.5kg", std::nullopt},
      {"1e999", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseFiniteNumber(c.text), c.value) << c.text;
  // The view spans three bytes: '1', NUL, '2'. A parser that stopped at the NUL would wrongly read
  // 1.
  EXPECT_EQ(ParseFiniteNumber(std::string_view("1\0" "2", 3)), std::nullopt) << "an embedded NUL is no number";
}

// SafeDefault picks the answer that changes nothing: Cancel wherever it is offered, No for YesNo,
// Abort for AbortRetryIgnore, and Ok when Ok is the only button.
TEST(Prompt, SafeDefaultLosesNothing) {
  EXPECT_EQ(SafeDefault(Buttons::Ok), Answer::Ok);
  EXPECT_EQ(SafeDefault(Buttons::OkCancel), Answer::Cancel);
  EXPECT_EQ(SafeDefault(Buttons::YesNo), Answer::No);
  EXPECT_EQ(SafeDefault(Buttons::YesNoCancel), Answer::Cancel);
  EXPECT_EQ(SafeDefault(Buttons::RetryCancel), Answer::Cancel);
  EXPECT_EQ(SafeDefault(Buttons::AbortRetryIgnore), Answer::Abort);
}

TEST(Prompt, StderrAnswersTheScriptOnlyWhenItIsAButton) {
  StderrPrompt yes(Answer::Yes);
  EXPECT_EQ(yes.Show("Overwrite?", "Warning", Buttons::YesNo), Answer::Yes);
  // Yes is not one of OkCancel's buttons, so the scripted answer is ignored and the safe default
  // Cancel is returned.
  EXPECT_EQ(yes.Show("Save changes?", "Notice", Buttons::OkCancel), Answer::Cancel);
  StderrPrompt none;
  // With nothing scripted, Show returns the safe default and ChooseFile returns no file.
  EXPECT_EQ(none.Show("Overwrite?", "Warning", Buttons::YesNoCancel), Answer::Cancel);
  EXPECT_FALSE(none.ChooseFile(FileChoice{}));
}

TEST(Prompt, RecordingKeepsEverythingAndAnswersFromItsQueue) {
  RecordingPrompt prompt;
  prompt.answers = {Answer::Yes};
  prompt.files = {std::string("/tmp/a.qcp")};
  EXPECT_EQ(prompt.Show("First", "Error", Buttons::YesNo, Icon::Error, true), Answer::Yes);
  // The answer queue is now empty, so the safe default No for YesNo is returned. ChooseFile
  // behaves the same way once its file queue is used up.
  EXPECT_EQ(prompt.Show("Second", "Error", Buttons::YesNo), Answer::No);
  prompt.Notice("cycle error");
  EXPECT_EQ(prompt.ChooseFile(FileChoice{true, "Save", "", "qcp", ""}), "/tmp/a.qcp");
  EXPECT_FALSE(prompt.ChooseFile(FileChoice{}));
  ASSERT_EQ(prompt.messages.size(), 2u);
  EXPECT_EQ(prompt.messages[0].text, "First");
  EXPECT_TRUE(prompt.messages[0].topmost);
  EXPECT_EQ(prompt.messages[0].icon, Icon::Error);
  EXPECT_EQ(prompt.notices, std::vector<std::string>{"cycle error"});
  // Both file requests are recorded, including the one answered from an empty queue.
  EXPECT_EQ(prompt.fileChoices.size(), 2u);
}

TEST(AtomicFile, ReplacesWholeAndKeepsPermissions) {
  test::TempFolder folder;
  const auto file = folder / "data.qcd";
  ASSERT_TRUE(WriteFileAtomically(file, std::string_view("first")));
  ::chmod(file.c_str(), 0640);
  // The 12-byte view holds an embedded NUL, so both the write and the read must use the full size
  // rather than a C string.
  ASSERT_TRUE(WriteFileAtomically(file, std::string_view("second\0bytes", 12)));
  std::string back;
  ASSERT_TRUE(ReadWholeFile(file, back));
  EXPECT_EQ(back, std::string("second\0bytes", 12));
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  // Only the file itself is left: no temporary files beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()), 1);
}

TEST(AtomicFile, FailureLeavesTheOldFileAndSaysWhy) {
  test::TempFolder folder;
  // A non-empty directory sits at the target path, so replacing it has to fail. The failed write
  // must report a reason, leave the directory and its content intact, and remove any temporary
  // file, so the folder still holds one entry.
  const auto target = folder / "folder-in-the-way";
  std::filesystem::create_directories(target / "inside");
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(target, std::string_view("x"), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(std::filesystem::is_directory(target / "inside"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()), 1);
  std::string bytes;
  // Reading fails both for a directory and for a path that does not exist.
  EXPECT_FALSE(ReadWholeFile(target, bytes));
  EXPECT_FALSE(ReadWholeFile(folder / "missing", bytes));
}

}  // namespace
}  // namespace kelvora::platform
