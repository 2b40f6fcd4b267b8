// kelvora-cli dump, demand and convert on chamber files made here.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "chamber/ChamberDoc.h"
#include "platform/Prompt.h"
#include "support/CliProcess.h"
#include "support/TempFolder.h"

namespace kelvora::cli::testing {
namespace {

using nlohmann::json;

using RunResult = test::CliOutcome;

// Runs CLI commands on chamber files that the tests build with CChamberDoc in a temporary folder.
class ChamberCommandsTest : public ::testing::Test {
 protected:
  // The temporary folder is given for both folder arguments of RunCli.
  RunResult Run(const std::vector<std::string>& args) {
    return test::RunCli(test::BuiltCli(), folder.path(), folder.path(), args);
  }
  // Reads the file cli-stderr.txt from the temporary folder.
  std::string Stderr() { return test::ReadBytes(folder / "cli-stderr.txt"); }
  std::string Path(const std::string& name) { return (folder / name).string(); }

  // Documents use the recording prompt and the temporary folder, with a trailing slash, as their
  // data folder.
  std::unique_ptr<chamber::CChamberDoc> MakeDoc() {
    chamber::ChamberDocContext context;
    context.prompt = &prompt;
    context.folders.data = folder.WithSlash();
    return std::make_unique<chamber::CChamberDoc>(context);
  }

  // A 3-point profile with an off temperature, saved as .qcp; and a data file with records.
  void WriteFiles() {
    // Times 0, 10 and 20 make the profile end at 30 minutes. Point 2's temperature is the off
    // marker.
    auto doc = MakeDoc();
    doc->pointCount = 3;
    doc->time[1] = 10.0f;
    doc->time[2] = 20.0f;
    doc->temperature[2] = chamber::kOffMarker;
    doc->profileText1 = "Pr\xFC" "fung";
    doc->BuildDemandCurve();
    ASSERT_TRUE(doc->SaveProfileFile(Path("p.qcp")));
    // Records are added only after the profile is saved, so p.qcp holds none and d.qcd holds four.
    doc->recordCount = 4;
    for (int i = 0; i < 4; ++i) {
      doc->recordTime[i] = 1.0f * i;
      doc->recordTemp[0][i] = 20.0f + i;
    }
    doc->stopText = "End of Timed Test";
    // SaveDataFile returns the path it wrote, which must be the one asked for.
    ASSERT_EQ(doc->SaveDataFile(Path("d.qcd")), Path("d.qcd"));
  }

  test::TempFolder folder;
  platform::RecordingPrompt prompt;
};

TEST_F(ChamberCommandsTest, DumpPrintsTheProfileAndTheLoadMessages) {
  WriteFiles();
  RunResult r = Run({"dump", Path("p.qcp")});
  ASSERT_EQ(r.status, 0) << Stderr();
  const json j = json::parse(r.out);
  EXPECT_EQ(j["pointCount"], 3);
  // An off temperature is dumped as the marker value, written exactly as -299.9.
  EXPECT_EQ(j["temperature"][2].dump(), "-299.9");
  // The JSON holds profileText1 with the bytes checked here, not the bytes that were saved.
  EXPECT_EQ(j["profileText1"], "Pr\xC3\xBC" "fung");
  EXPECT_EQ(j["totalMinutes"], 30.0);
  EXPECT_EQ(j["complete"], true);
  EXPECT_TRUE(j["messages"].empty());
  // A profile file carries no record fields.
  EXPECT_FALSE(j.contains("recordCount"));

  r = Run({"dump", Path("d.qcd")});
  ASSERT_EQ(r.status, 0) << Stderr();
  const json d = json::parse(r.out);
  EXPECT_EQ(d["recordCount"], 4);
  EXPECT_EQ(d["recordTemp"][0][3], 23.0);
  EXPECT_EQ(d["recordTime"].size(), 4u);
  EXPECT_EQ(d["stopText"], "End of Timed Test");
  // A data file names its profile after itself, with a -Profile suffix.
  EXPECT_EQ(d["profilePath"], Path("d-Profile.qcp"));
}

TEST_F(ChamberCommandsTest, DumpShowsValuesInTheUnitsOfTheDataPath) {
  WriteFiles();
  // A chamber.ini in the data path changes the temperature unit. The stored value, which demand
  // shows as 10, is then dumped as 50.
  test::WriteBytes(folder / "chamber.ini", "[Units]\r\nTemperature=1\r\n");
  RunResult r = Run({"dump", Path("p.qcp")});
  ASSERT_EQ(r.status, 0) << Stderr();
  const json j = json::parse(r.out);
  EXPECT_NEAR(j["temperature"][0].get<double>(), 50.0, 1e-3);
  EXPECT_EQ(j["temperature"][2].dump(), "-299.9") << "off stays off in any unit";
}

TEST_F(ChamberCommandsTest, DumpOfADamagedFileListsItsMessageAndFails) {
  WriteFiles();
  std::string bytes = test::ReadBytes(Path("p.qcp"));
  // The two bytes at offsets 8 and 9 are read as 0x0400, low byte first.
  bytes[8] = 0x00;
  bytes[9] = 0x04;   // version 0x0400
  test::WriteBytes(Path("v4.qcp"), bytes);
  RunResult r = Run({"dump", Path("v4.qcp")});
  // The dump still prints the partial JSON with its one error message, but exits with 1.
  EXPECT_EQ(r.status, 1);
  const json j = json::parse(r.out);
  EXPECT_EQ(j["complete"], false);
  ASSERT_EQ(j["messages"].size(), 1u);
  EXPECT_EQ(j["messages"][0]["caption"], "Error");
  EXPECT_EQ(j["messages"][0]["text"], "This Chamber file can be read only with version 4 and highter");

  // A missing file prints nothing at all.
  r = Run({"dump", Path("missing.qcp")});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.empty());
}

TEST_F(ChamberCommandsTest, DemandPrintsOneRowPerSample) {
  WriteFiles();
  RunResult r = Run({"demand", Path("p.qcp")});
  ASSERT_EQ(r.status, 0) << Stderr();
  const std::string header =
      "index,time,temperature,humidity,vibration,events,pidSet,deviation,marker,segment,segmentEnd\n";
  ASSERT_EQ(r.out.substr(0, header.size()), header);
  std::size_t rows = 0;
  for (char c : r.out) rows += c == '\n';
  // 30 minutes at one sample per 2 s gives 900 rows, plus the header.
  EXPECT_EQ(rows, 1u + 900u);   // 30 minutes, one sample per 2 s
  // The first sample, at time 0, belongs to segment 1, which ends at minute 10.
  EXPECT_NE(r.out.find("\n0,0,10,40,1,0,0,0,-1,1,10\n"), std::string::npos) << r.out.substr(0, 300);
  // The off temperature appears as -299.9 in the CSV too.
  EXPECT_NE(r.out.find(",-299.9,"), std::string::npos);
}

TEST_F(ChamberCommandsTest, ConvertBetweenFilesAndJson) {
  WriteFiles();
  ASSERT_EQ(Run({"convert", Path("p.qcp"), Path("p.json")}).status, 0) << Stderr();
  json j = json::parse(test::ReadBytes(Path("p.json")));
  EXPECT_EQ(j["pointCount"], 3);
  // A field edited in the JSON must survive conversion back to a profile.
  j["repeatCount"] = 2;
  test::WriteBytes(Path("edited.json"), j.dump());
  ASSERT_EQ(Run({"convert", Path("edited.json"), Path("edited.qcp")}).status, 0)
      << Stderr();
  auto doc = MakeDoc();
  ASSERT_TRUE(doc->OpenFile(Path("edited.qcp")));
  EXPECT_EQ(doc->repeatCount, 2);
  EXPECT_FLOAT_EQ(doc->temperature[2], chamber::kOffMarker);
  // Converting back restores the text bytes that were saved.
  EXPECT_EQ(doc->profileText1, "Pr\xFC" "fung");

  // A data file converts to a data file with its records.
  ASSERT_EQ(Run({"convert", Path("d.qcd"), Path("copy.qcd")}).status, 0) << Stderr();
  // A data file converts to a data file, keeping its records.
  ASSERT_TRUE(doc->OpenFile(Path("copy.qcd")));
  EXPECT_EQ(doc->recordCount, 4);
}

TEST_F(ChamberCommandsTest, ConvertRefusesBadInput) {
  WriteFiles();
  test::WriteBytes(Path("bad.json"), R"({"kind":[9]})");
  RunResult r = Run({"convert", Path("bad.json"), Path("out.qcp")});
  EXPECT_NE(r.status, 0);
  // kind allows 0..6. The refusal names the field with its index and the value.
  EXPECT_NE(Stderr().find("'kind[0]': value 9 is outside 0..6"), std::string::npos) << Stderr();

  test::WriteBytes(Path("broken.json"), "{");
  EXPECT_NE(Run({"convert", Path("broken.json"), Path("out.qcp")}).status, 0);
  // A profile cannot become a data file, and an unknown output extension is refused.
  EXPECT_NE(Run({"convert", Path("p.qcp"), Path("out.qcd")}).status, 0);
  EXPECT_NE(Run({"convert", Path("p.qcp"), Path("out.txt")}).status, 0);
  EXPECT_NE(Run({"convert", Path("missing.qcp"), Path("out.json")}).status, 0);
  // None of the failed conversions left an output file behind.
  EXPECT_FALSE(std::filesystem::exists(Path("out.qcp")));
}

}  // namespace
}  // namespace kelvora::cli::testing
