// Data-file saves that must lose nothing: a second run in the same minute, saves that
// fail while a test runs, a profile without a data folder, and the records of a test
// that runs for days.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "RunFixture.h"
#include "chamber/Recorder.h"
#include "support/TempFolder.h"

namespace kelvora::chamber::testing {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;

class DataFileSaving : public RunFixture {};

TEST_F(DataFileSaving, ASecondRunInTheSameMinuteTakesTheNextFreeNumber) {
  constexpr std::int64_t kStart = 1796737320;   // Dec 08 2026
  doc->runStartTime = kStart;
  const std::string first = doc->SaveDataFile();
  ASSERT_FALSE(first.empty());
  const std::string firstBytes = ReadBytes(first);

  // Another run (another program, or this one restarted) in the same minute.
  auto other = MakeDoc();
  other->dataFolder = doc->dataFolder;
  other->runStartTime = kStart;
  other->recordCount = 5;
  const std::string second = other->SaveDataFile();
  ASSERT_FALSE(second.empty());
  EXPECT_NE(second, first);
  EXPECT_EQ(second.substr(second.size() - 9), "-0002.qcd");
  EXPECT_EQ(ReadBytes(first), firstBytes);

  // "Overwrite every save" still rewrites the run's own file.
  --other->fileCounter;
  EXPECT_EQ(other->SaveDataFile(), second);
  EXPECT_EQ(DataFiles().size(), 2u);
}

TEST_F(DataFileSaving, RunsStartedInTheSameMinuteKeepEveryFile) {
  SetProfile({{0, 20}, {1, 21}});
  doc->saveAfterSegment = 0;
  doc->saveAfterTest = 1;
  doc->overwriteEverySave = 1;
  for (int run = 0; run < 3; ++run) {
    engine->RunCommand(RunCommandType::StartFromBeginning);
    RunFor(0.2);
    engine->StopButton();
  }
  EXPECT_EQ(DataFiles().size(), 3u);
}

TEST_F(DataFileSaving, FailedSavesLetTheTestGoOnButAreNoticedCountedAndExplained) {
  SetProfile({{0, 20}, {1, 21}, {1, 22}, {1, 23}});
  doc->saveAfterSegment = 1;
  doc->saveAfterTest = 1;
  fs::remove_all(dataFolder);   // the folder went away (an unplugged disk)
  engine->StartButton();
  RunUntilStopped(10);
  EXPECT_EQ(doc->stopText, "End of Timed Test");
  EXPECT_EQ(engine->failedSaves(), 3);   // two segment ends and the end of the test
  EXPECT_TRUE(engine->lastSaveFailed());
  EXPECT_NE(engine->lastSaveError().find(dataFolder.string()), std::string::npos) << engine->lastSaveError();
  ASSERT_EQ(prompt.notices.size(), 1u);   // once per failing folder
  EXPECT_NE(prompt.notices[0].find(dataFolder.string()), std::string::npos);

  // The folder comes back: the next save goes through.
  fs::create_directories(dataFolder);
  EXPECT_TRUE(engine->SaveDataFile());
  EXPECT_FALSE(engine->lastSaveFailed());
  EXPECT_EQ(fs::path(engine->lastSavedFile()).parent_path(), dataFolder);
}

TEST_F(DataFileSaving, AProfileWithoutADataFolderSavesInTheDataFoldersData) {
  doc->dataFolder.clear();
  fs::path cwd = fs::current_path();
  const std::string written = doc->SaveDataFile();
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(fs::path(written).parent_path(), folder / "Data");
  EXPECT_TRUE(fs::is_empty(dataFolder));
  EXPECT_EQ(fs::current_path(), cwd);
}

// A week at one reading a second: the arrays are thinned several times, and the records
// of the final file must still cover the whole test evenly.
TEST_F(DataFileSaving, AWeekLongTestKeepsEvenlySpacedRecordsFromStartToEnd) {
  Recorder recorder(*doc);
  int thinnings = 0;
  recorder.SetSaveBeforeCompression([&] { ++thinnings; });
  constexpr int kSeconds = 7 * 24 * 3600;
  for (int s = 0; s <= kSeconds; ++s) {
    doc->elapsedMinutes = static_cast<float>(s / 60.0);
    doc->lastTemp[0] = static_cast<float>(s % 1000);
    recorder.AppendRecord();
  }
  EXPECT_GE(thinnings, 4);
  const std::string path = (dataFolder / "week.qcd").string();
  ASSERT_EQ(doc->SaveDataFile(path), path);
  auto back = MakeDoc();
  ASSERT_TRUE(back->OpenFile(path, false));
  ASSERT_GT(back->recordCount, 10000);
  std::vector<float> gaps;
  for (int k = 2; k < back->recordCount; ++k) gaps.push_back(back->recordTime[k] - back->recordTime[k - 1]);
  const float largest = *std::max_element(gaps.begin(), gaps.end());
  std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
  const float median = gaps[gaps.size() / 2];
  EXPECT_LE(largest, 2.0f * median) << "largest " << largest << " min, median " << median << " min";
  EXPECT_LT(back->recordTime[1], 2.0f * median);                     // the start is there
  EXPECT_GT(back->recordTime[back->recordCount - 1], kSeconds / 60.0f - 2.0f * median);   // and the end
}

}  // namespace
}  // namespace kelvora::chamber::testing
