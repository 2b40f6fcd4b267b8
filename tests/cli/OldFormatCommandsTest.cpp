// kelvora-cli dump and convert on the older generation's ".chm" and ".rsk" files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "chamber/ChamberDoc.h"
#include "chamber/OldFormatText.h"
#include "support/CliProcess.h"
#include "support/TempFolder.h"
#include "platform/Prompt.h"

namespace kelvora::cli::testing {
namespace {

using nlohmann::json;
namespace old = chamber::testing;

// Each test gets a temporary folder that already holds CYCLE.CHM, an old-format profile built
// field by field.
class OldFormatCommandsTest : public ::testing::Test {
 protected:
  OldFormatCommandsTest() {
    // Two old segments: 20 -> 80 over 60 s (SHORT, events 0x03), 80 -> 25 over 30 s.
    old::OldFormatText chm(old::chm::kLines, "\r\n");
    chm.Set(old::chm::kTempStart, "20").Set(old::chm::kTempEnd, "80");
    chm.Set(old::chm::kTempStart + 1, "80").Set(old::chm::kTempEnd + 1, "25");
    // The flags value 259 is 0x103, and its low byte 3 is the events value that dump reports for
    // the first two points.
    chm.Set(old::chm::kFlags, "259").Set(old::chm::kDuration, "60").Set(old::chm::kDuration + 1, "30");
    // A repeat field of 1 is read back as repeatCount 2 in the dump test.
    chm.Set(old::chm::kRepeat, "1").Set(old::chm::kText1, "Old cycle");
    test::WriteBytes(Path("CYCLE.CHM"), chm.Text());
  }

  test::CliOutcome Run(const std::vector<std::string>& args) {
    // The temporary folder serves as both the data folder and the second folder, so any
    // chamber.ini the CLI writes lands beside the test files.
    return test::RunCli(test::BuiltCli(), folder.path(), folder.path(), args);
  }
  // The CLI's stderr is read from cli-stderr.txt in the folder and shown when an assertion fails.
  std::string Stderr() { return test::ReadBytes(folder / "cli-stderr.txt"); }
  std::string Path(const std::string& name) { return (folder / name).string(); }
  std::string Sample() { return std::string(KELVORA_TEST_DATA) + "/old/sample.rsk"; }

  std::unique_ptr<chamber::CChamberDoc> MakeDoc() {
    chamber::ChamberDocContext context;
    // The document gets the fixture's RecordingPrompt and the temporary folder, with a trailing
    // slash, as its data folder.
    context.prompt = &prompt;
    context.folders.data = folder.WithSlash();
    return std::make_unique<chamber::CChamberDoc>(context);
  }

  test::TempFolder folder;
  platform::RecordingPrompt prompt;
};

TEST_F(OldFormatCommandsTest, DumpReadsAnOldProfile) {
  const test::CliOutcome r = Run({"dump", Path("CYCLE.CHM")});
  ASSERT_EQ(r.status, 0) << Stderr();
  const json j = json::parse(r.out);
  // Each of the two old segments gives a start point and an end point: 20, 80, then 80, 25, for
  // four points in all.
  EXPECT_EQ(j["pointCount"], 4);
  EXPECT_EQ(j["temperature"], json::parse("[20.0, 80.0, 80.0, 25.0]"));
  EXPECT_EQ(j["kind"], json::parse("[1, 1, 0, 0]"));
  EXPECT_EQ(j["events"], json::parse("[3, 3, 0, 0]"));
  EXPECT_EQ(j["repeatCount"], 2);
  EXPECT_EQ(j["profileText1"], "Old cycle");
  // The reported profile path swaps CYCLE.CHM's extension for ".qcp".
  EXPECT_EQ(j["profilePath"], Path("CYCLE.qcp"));
  EXPECT_EQ(j["complete"], true);
  EXPECT_TRUE(j["messages"].empty());
  // A profile has no records, so the dump leaves out recordCount.
  EXPECT_FALSE(j.contains("recordCount"));
  // chamber.ini may not exist at all; in that case an empty string stands for it.
  const std::string ini = std::filesystem::exists(folder / "chamber.ini") ? test::ReadBytes(folder / "chamber.ini") : "";
  EXPECT_EQ(ini.find("Last Chamber Test"), std::string::npos) << "a dump remembers nothing";
}

TEST_F(OldFormatCommandsTest, DumpReadsAnOldDataFileWithItsRecords) {
  const test::CliOutcome r = Run({"dump", Sample()});
  ASSERT_EQ(r.status, 0) << Stderr();
  const json j = json::parse(r.out);
  EXPECT_EQ(j["recordCount"], 3);
  EXPECT_EQ(j["recordTime"], json::parse("[0.0, 1.0, 2.0]"));
  EXPECT_EQ(j["recordTemp"][1], json::parse("[22.5, 23.0, 23.5]"));
  EXPECT_EQ(j["lastTickText"], "Mar 04, 1999 14:05:09");
  EXPECT_EQ(j["blockLength"], 8192);
  EXPECT_EQ(j["histogramBins"], 162);
  EXPECT_EQ(j["sampleRate"], 2048.0);
}

TEST_F(OldFormatCommandsTest, ConvertMakesCurrentFilesFromOldOnes) {
  ASSERT_EQ(Run({"convert", Path("CYCLE.CHM"), Path("cycle.qcp")}).status, 0)
      << Stderr();
  auto doc = MakeDoc();
  ASSERT_TRUE(doc->OpenFile(Path("cycle.qcp"), false));
  EXPECT_EQ(doc->pointCount, 4);
  // The 60-second first segment ends at time 1.0.
  EXPECT_FLOAT_EQ(doc->time[1], 1.0f);
  EXPECT_EQ(doc->kind[0], chamber::kShort);

  // The same document object reopens the converted data file, so the profile's values above are
  // replaced.
  ASSERT_EQ(Run({"convert", Sample(), Path("sample.qcd")}).status, 0) << Stderr();
  ASSERT_TRUE(doc->OpenFile(Path("sample.qcd"), false));
  EXPECT_EQ(doc->recordCount, 3);
  EXPECT_EQ(doc->recordHumidity[0][2], 47.0f);
  EXPECT_EQ(doc->blockLength, 8192);
  EXPECT_EQ(doc->vibBlock[0][32], -1.0f);
  EXPECT_EQ(doc->lastTickText, "Mar 04, 1999 14:05:09");

  // A .json target writes the same kind of JSON that dump prints.
  ASSERT_EQ(Run({"convert", Sample(), Path("sample.json")}).status, 0) << Stderr();
  EXPECT_EQ(json::parse(test::ReadBytes(Path("sample.json")))["recordCount"], 3);
}

TEST_F(OldFormatCommandsTest, ConvertRefusesWhatAnOldFileCannotGive) {
  // A profile has no records to make a data file of.
  EXPECT_EQ(Run({"convert", Path("CYCLE.CHM"), Path("out.qcd")}).status, 2);
  // Any non-zero status is accepted for the missing input, but stderr must say "cannot read".
  EXPECT_NE(Run({"convert", Path("missing.rsk"), Path("out.json")}).status, 0);
  EXPECT_NE(Stderr().find("cannot read"), std::string::npos) << Stderr();
  EXPECT_EQ(Run({"dump", Path("missing.chm")}).status, 1);
  // The failed conversions must leave no partial output files behind.
  EXPECT_FALSE(std::filesystem::exists(Path("out.qcd")));
  EXPECT_FALSE(std::filesystem::exists(Path("out.json")));
}

}  // namespace
}  // namespace kelvora::cli::testing
