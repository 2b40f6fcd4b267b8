/*
 * Checks how the station reads its command line: which lines ask for printing, how a startup line
 * is classified and applied, how names are split, and where a handed-over or dropped file goes.
 * Case does not matter for the switches and extensions. A name counts by its extension only when
 * the dot is present. The last test also checks what each startup line leaves in the settings file
 * and which message the operator sees.
 */
#include <gtest/gtest.h>

#include "station/CommandLine.h"

namespace kelvora::station {
namespace {

// "/print a.qcd" is twelve characters and passes. The same switch with only one character of name
// falls below nine and stays interactive.
TEST(CommandLine, PrintModeNeedsNineCharacters) {
  EXPECT_TRUE(IsPrintModeCommandLine("/print a.qcd"));
  // The switch is matched in any case.
  EXPECT_TRUE(IsPrintModeCommandLine("/REPORT x.qcd"));
  EXPECT_FALSE(IsPrintModeCommandLine("/print a"));   // 8 characters: interactive
  // The switch has to start the line; a switch placed after a name does not count.
  EXPECT_FALSE(IsPrintModeCommandLine("a.qcd /print x"));
}

TEST(CommandLine, StartupClassification) {
  EXPECT_EQ(ClassifyStartupCommandLine(""), StartupCommandLine::None);
  EXPECT_EQ(ClassifyStartupCommandLine("a"), StartupCommandLine::OpenAfterStartup);
  EXPECT_EQ(ClassifyStartupCommandLine("/tmp/Test.qcp"), StartupCommandLine::LastChamberTest);
  EXPECT_EQ(ClassifyStartupCommandLine("/tmp/Test.QCP"), StartupCommandLine::LastChamberTest);
  EXPECT_EQ(ClassifyStartupCommandLine("/tmp/vib.qsp"), StartupCommandLine::InvalidProfile);
  EXPECT_EQ(ClassifyStartupCommandLine("/tmp/Testxqcp"), StartupCommandLine::OpenAfterStartup);
  EXPECT_EQ(ClassifyStartupCommandLine("/tmp/data.qcd"), StartupCommandLine::OpenAfterStartup);
}

TEST(CommandLine, SplitsQuotedAndPlainNames) {
  using V = std::vector<std::string>;
  // Empty or all-blank input yields no names at all, not one empty name.
  EXPECT_EQ(SplitCommandLine(""), V{});
  EXPECT_EQ(SplitCommandLine("   "), V{});
  EXPECT_EQ(SplitCommandLine("a.qtl b.qcd"), (V{"a.qtl", "b.qcd"}));
  EXPECT_EQ(SplitCommandLine("\"/my dir/a.qtl\"  b.qcd"), (V{"/my dir/a.qtl", "b.qcd"}));
  // A quote that is never closed takes the rest of the line as one name.
  EXPECT_EQ(SplitCommandLine("\"/open ended name"), (V{"/open ended name"}));
  EXPECT_EQ(SplitCommandLine("x\"y z\""), (V{"x\"y", "z\""}));   // plain names run to white space
  // A 300-character name is cut to 255 characters, and the cut-off part is dropped rather than
  // becoming a name. The next name "b" is still found after the white space.
  const std::string longName(300, 'n');
  const auto names = SplitCommandLine(longName + " b");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].size(), 255u);
  EXPECT_EQ(names[1], "b");
}

TEST(CommandLine, RoutesScheduleAndOldDataFiles) {
  EXPECT_EQ(RouteCommandLineFile("plan.qtl"), FileRoute::Schedule);
  EXPECT_EQ(RouteCommandLineFile("PLAN.QTL"), FileRoute::Schedule);
  EXPECT_EQ(RouteCommandLineFile("old.rsk"), FileRoute::OldChamberData);
  EXPECT_EQ(RouteCommandLineFile("data.qcd"), FileRoute::Document);
  // A bare "qtl" has no dot, so it is not taken as a schedule.
  EXPECT_EQ(RouteCommandLineFile("qtl"), FileRoute::Document);
  // A schedule and then a data file are handled in command-line order.
  const auto names = SplitCommandLine("plan.qtl data.qcd");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(RouteCommandLineFile(names[0]), FileRoute::Schedule);
  EXPECT_EQ(RouteCommandLineFile(names[1]), FileRoute::Document);
}

TEST(CommandLine, PrintRequestAndUnsupportedKinds) {
  // The quoted name keeps its space, and words after it are ignored. Mode 1 stands for /print and
  // mode 2 for /report.
  auto r = ParsePrintCommandLine("/print \"/data/run 1.qcd\" trailing");
  EXPECT_EQ(r.mode, 1);
  EXPECT_EQ(r.file, "/data/run 1.qcd");
  // Several blanks between the switch and an unquoted name are skipped.
  r = ParsePrintCommandLine("/report    /p/Test.qcp");
  EXPECT_EQ(r.mode, 2);
  EXPECT_EQ(r.file, "/p/Test.qcp");
  EXPECT_EQ(ParsePrintCommandLine("/print a").mode, 0);
  EXPECT_TRUE(IsUnsupportedProfileKind("x.qsp"));
  EXPECT_FALSE(IsUnsupportedProfileKind("x.qcp"));
  EXPECT_FALSE(IsUnsupportedProfileKind("x.qcd"));
}

TEST(CommandLine, HandOverAndDroppedFiles) {
  // Handed-over text is cut to 3000 characters, while routing ignores empty text and text longer
  // than 3000.
  EXPECT_EQ(HandOverText(std::string(4000, 'a')).size(), 3000u);
  EXPECT_EQ(RouteHandOverText(""), HandOverRoute::Ignore);
  EXPECT_EQ(RouteHandOverText(std::string(3001, 'a')), HandOverRoute::Ignore);
  EXPECT_EQ(RouteHandOverText("/t/A.qcp"), HandOverRoute::OpenTestFile);
  EXPECT_EQ(RouteHandOverText("/t/A.qcd"), HandOverRoute::OpenDocument);
  // A dropped .qsp goes to the test-file path, unlike on the startup line where it is refused. A
  // bare ".qcp" counts as a profile, but "qcp" without the dot does not.
  EXPECT_EQ(RouteDroppedFile("/t/B.QSP"), HandOverRoute::OpenTestFile);
  EXPECT_EQ(RouteDroppedFile(".qcp"), HandOverRoute::OpenTestFile);
  EXPECT_EQ(RouteDroppedFile("qcp"), HandOverRoute::OpenDocument);
}

}  // namespace
}  // namespace kelvora::station

#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "support/TempFolder.h"

namespace kelvora::station {
namespace {

// One settings file and one prompt carry through all four calls, so each check sees what the calls
// before it left.
TEST(CommandLine, StartupWritesLastChamberTestOrRefusesOtherProfiles) {
  test::TempFolder folder;
  platform::IniFile ini(folder / "chamber.ini");
  platform::RecordingPrompt prompt;
  EXPECT_EQ(ApplyStartupCommandLine("/p/My Test.qcp", ini, prompt), "");
  EXPECT_EQ(ini.GetString("System Startup", "Last Chamber Test", ""), "/p/My Test.qcp");
  EXPECT_TRUE(prompt.messages.empty());

  // The refused profile gives a single topmost Notice and leaves the remembered test as the
  // earlier call set it.
  EXPECT_EQ(ApplyStartupCommandLine("/p/vib.qsp", ini, prompt), "");
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].text, "Invalid command line parameter was ignored");
  EXPECT_EQ(prompt.messages[0].caption, "Notice");
  EXPECT_TRUE(prompt.messages[0].topmost);
  EXPECT_EQ(ini.GetString("System Startup", "Last Chamber Test", ""), "/p/My Test.qcp");

  // A line that is not a profile comes back whole, for opening after startup.
  EXPECT_EQ(ApplyStartupCommandLine("plan.qtl data.qcd", ini, prompt), "plan.qtl data.qcd");
  EXPECT_EQ(ApplyStartupCommandLine("", ini, prompt), "");
}

}  // namespace
}  // namespace kelvora::station
