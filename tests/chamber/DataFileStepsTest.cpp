// Next Data / Previous Data: the data files of a folder in name order.
#include <gtest/gtest.h>

#include <filesystem>

#include "chamber/DataFileSteps.h"
#include "support/TempFolder.h"

namespace kelvora::chamber {
namespace {

TEST(DataFileSteps, StepsThroughTheFolderInNameOrderAndStopsAtTheEnds) {
  test::TempFolder folder;
  for (const char* name : {"Dec08-1342-0002.qcd", "Dec08-1342-0001.qcd", "Dec08-1342-0003.QCD", "notes.txt",
                           "profile.qcp"}) {
    test::WriteBytes(folder / name, "x");
  }
  std::filesystem::create_directory(folder / "folder.qcd");   // not a file
  const std::string one = (folder / "Dec08-1342-0001.qcd").string();
  const std::string two = (folder / "Dec08-1342-0002.qcd").string();
  const std::string three = (folder / "Dec08-1342-0003.QCD").string();
  EXPECT_EQ(ListDataFiles(folder.path().string()), (std::vector<std::string>{one, two, three}));

  DataFileSteps steps;
  EXPECT_EQ(steps.Step(two, +1), three);
  EXPECT_EQ(steps.Step(two, +1), std::nullopt) << "the position moved on to the last file";
  EXPECT_EQ(steps.Step(two, -1), two);
  EXPECT_EQ(steps.Step(two, -1), one);
  EXPECT_EQ(steps.Step(two, -1), std::nullopt);

  // The list is kept: a file saved meanwhile is not in it until another test is opened.
  test::WriteBytes(folder / "Dec08-1342-0000.qcd", "x");
  EXPECT_EQ(steps.Step(two, -1), std::nullopt);
  steps.Reset();
  EXPECT_EQ(steps.Step(one, -1), (folder / "Dec08-1342-0000.qcd").string());
}

TEST(DataFileSteps, AFileNoLongerThereStepsFromWhereItsNameSorts) {
  test::TempFolder folder;
  test::WriteBytes(folder / "a.qcd", "x");
  test::WriteBytes(folder / "c.qcd", "x");
  DataFileSteps forward, backward;
  EXPECT_EQ(forward.Step((folder / "b.qcd").string(), +1), (folder / "c.qcd").string());
  EXPECT_EQ(backward.Step((folder / "b.qcd").string(), -1), (folder / "a.qcd").string());
  DataFileSteps empty;
  EXPECT_EQ(empty.Step((folder / "missing" / "x.qcd").string(), +1), std::nullopt);
}

}  // namespace
}  // namespace kelvora::chamber
