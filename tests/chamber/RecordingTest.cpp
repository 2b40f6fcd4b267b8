#include <gtest/gtest.h>

#include <ctime>

#include "RunFixture.h"
#include "chamber/Recorder.h"
#include "chamber/TimeText.h"

namespace kelvora::chamber::testing {
namespace {

class RecordingTest : public ChamberFixture {
 protected:
  // Appends with elapsed = seconds / 60 and the given fatigue rates.
  void AppendAt(Recorder& r, double seconds) {
    doc->elapsedMinutes = static_cast<float>(seconds / 60.0);
    r.AppendRecord();
  }

  // The accumulated fatigue exactly as defined: the sum over all records but the last.
  float BruteFatigue(int c) const {
    float s = 0.0f;
    for (int k = 1; k <= doc->recordCount - 2; ++k) {
      s += (doc->recordTime[k] - doc->recordTime[k - 1]) * 60.0f * doc->recordFatigueRate[c][k];
      if (!(s > 1e-20f)) s = 1e-20f;
    }
    return s > 1e-20f ? s : 1e-20f;
  }
};

TEST_F(RecordingTest, AtMostOneRecordPerSecondAfterTheFirstTwo) {
  Recorder r(*doc);
  const struct {
    double seconds;
    int count;
  } steps[] = {{0.0, 1}, {0.1, 2}, {0.6, 2}, {1.2, 3}, {1.7, 3}, {2.3, 4}, {2.35, 4}, {5.0, 5}};
  for (const auto& s : steps) {
    AppendAt(r, s.seconds);
    EXPECT_EQ(doc->recordCount, s.count) << s.seconds;
  }
  EXPECT_FLOAT_EQ(doc->recordTime[3], static_cast<float>(2.3 / 60.0));
}

TEST_F(RecordingTest, TicksOfATenthOfASecondGiveARecordEverySecond) {
  // Elapsed minutes as the tick computes them, in float: some whole seconds fall a
  // rounding error short of one second after the previous record.
  Recorder r(*doc);
  for (int tick = 0; tick <= 6000; ++tick) {
    doc->elapsedMinutes = static_cast<float>(tick * 0.1) / 60.0f;
    r.AppendRecord();
  }
  ASSERT_EQ(doc->recordCount, 601);   // 0 s, 0.1 s, then every second from 1.1 s to 599.1 s
  for (int k = 2; k < doc->recordCount; ++k) {
    EXPECT_NEAR((doc->recordTime[k] - doc->recordTime[k - 1]) * 60.0f, 1.0f, 1e-3f) << k;
  }
}

TEST_F(RecordingTest, RecordsTakeTheLatestValuesWithVibrationFloors) {
  Recorder r(*doc);
  doc->lastTemp[0] = 21.5f;
  doc->lastTemp[15] = -3.0f;
  doc->lastHumidity[7] = 44.0f;
  doc->lastVibController = 0.7f;
  doc->lastVibRms[2] = 0.0f;
  doc->lastFatigueRate[2] = -5.0f;
  doc->lastVibRms[3] = 2.5f;
  AppendAt(r, 0);
  EXPECT_FLOAT_EQ(doc->recordTemp[0][0], 21.5f);
  EXPECT_FLOAT_EQ(doc->recordTemp[15][0], -3.0f);
  EXPECT_FLOAT_EQ(doc->recordHumidity[7][0], 44.0f);
  EXPECT_FLOAT_EQ(doc->recordVibController[0], 0.7f);
  EXPECT_FLOAT_EQ(doc->recordVibRms[2][0], 1e-20f);
  EXPECT_FLOAT_EQ(doc->recordFatigueRate[2][0], 1e-20f);
  EXPECT_FLOAT_EQ(doc->recordVibRms[3][0], 2.5f);
  EXPECT_FLOAT_EQ(doc->accumulatedFatigue[0], 1e-20f);
}

TEST_F(RecordingTest, IncrementalFatigueEqualsTheFullSumThroughThinningAndCuts) {
  int saves = 0;
  Recorder r(*doc, [&] { ++saves; });
  double t = 0;
  auto appendMany = [&](int n) {
    for (int i = 0; i < n; ++i) {
      for (int c = 0; c < kVibChannels; ++c) doc->lastFatigueRate[c] = 0.001f * ((i * 7 + c * 3) % 11);
      t += 1.25 + (i % 3) * 0.25;
      AppendAt(r, t);
    }
  };
  appendMany(500);
  for (int c : {0, 5, 15}) EXPECT_EQ(doc->accumulatedFatigue[c], BruteFatigue(c)) << c;
  doc->recordCount = 200;   // records cut under the recorder (a continued run)
  r.Invalidate();
  appendMany(10);
  for (int c : {0, 5, 15}) EXPECT_EQ(doc->accumulatedFatigue[c], BruteFatigue(c)) << c;
  appendMany(33000);        // through one thinning
  EXPECT_EQ(saves, 1);
  for (int c : {0, 5, 15}) EXPECT_EQ(doc->accumulatedFatigue[c], BruteFatigue(c)) << c;
}

TEST_F(RecordingTest, ThinningKeepsRecordZeroAndTheEvenRecordsAndSavesFirst) {
  int countAtSave = -1;
  Recorder r(*doc);
  r.SetSaveBeforeCompression([&] { countAtSave = doc->recordCount; });
  for (int i = 0; i < 40000 && countAtSave < 0; ++i) {
    doc->lastTemp[0] = static_cast<float>(i);
    AppendAt(r, 1.5 * i);
  }
  ASSERT_GT(countAtSave, 32000);
  const int before = countAtSave;
  EXPECT_EQ(doc->recordCount, before / 2);
  EXPECT_EQ(doc->recordCapacity, before / 2 + 600);
  EXPECT_FLOAT_EQ(doc->recordTemp[0][0], 0.0f);
  for (int i : {1, 2, 1000, before / 2 - 1}) {
    EXPECT_FLOAT_EQ(doc->recordTemp[0][i], static_cast<float>(2 * i)) << i;
    EXPECT_FLOAT_EQ(doc->recordTime[i], static_cast<float>(1.5 * 2 * i / 60.0)) << i;
  }
  // Recording goes on after the thinning.
  const int count = doc->recordCount;
  AppendAt(r, 1e6);
  EXPECT_EQ(doc->recordCount, count + 1);
}

TEST_F(RecordingTest, NoSaveBeforeThinningWhenTheProfileSaysSo) {
  int saves = 0;
  Recorder r(*doc, [&] { ++saves; });
  doc->saveAfterCompression = 0;
  for (int i = 0; i < 33000; ++i) AppendAt(r, 1.5 * i);
  EXPECT_EQ(saves, 0);
  EXPECT_LT(doc->recordCount, 20000);
}

TEST_F(RecordingTest, FillForwardRepeatsTheLastRecordOverChannelsInUse) {
  Recorder r(*doc);
  doc->tempInUse.fill(0);
  doc->tempInUse[0] = 1;
  for (int i = 0; i < 10; ++i) {
    doc->lastTemp[0] = 10.0f + i;
    doc->lastTemp[1] = 50.0f + i;
    AppendAt(r, 1.5 * i);
  }
  r.CompleteFillForward();
  const int last = doc->recordCount - 1;
  for (int i : {last + 1, 1000, doc->recordCapacity - 1}) {
    EXPECT_FLOAT_EQ(doc->recordTime[i], doc->recordTime[last]) << i;
    EXPECT_FLOAT_EQ(doc->recordTemp[0][i], 19.0f) << i;
    EXPECT_FLOAT_EQ(doc->recordTemp[1][i], 0.0f) << i;   // not in use: left alone
  }
}

// A file written straight from the document (a "save as", not a save of the run engine)
// must still read back with the records it had: the reader counts records by the times,
// so stale times past the last record would count as records.
TEST_F(RecordingTest, AnyDataFileSaveCarriesTheFilledPositions) {
  Recorder r(*doc);
  for (int i = 0; i < 40000; ++i) AppendAt(r, 1.5 * i);   // thinned once: stale times remain
  const int count = doc->recordCount;
  const std::string path = (folder / "saved-as.qcd").string();
  ASSERT_EQ(doc->SaveDataFile(path), path);
  auto back = MakeDoc();
  ASSERT_TRUE(back->OpenFile(path));
  EXPECT_EQ(back->recordCount, count);
  EXPECT_FLOAT_EQ(back->recordTime[count - 1], doc->recordTime[count - 1]);
}

TEST(DataFileNames, EnglishMonthStampAndFourDigitCounter) {
  std::tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 11;
  local.tm_mday = 8;
  local.tm_hour = 13;
  local.tm_min = 42;
  local.tm_isdst = -1;
  const std::time_t start = std::mktime(&local);
  EXPECT_EQ(FormatDataFileStamp(start), "Dec08-1342-");
  EXPECT_EQ(AutomaticDataFilePath(start, 1, ""), "Dec08-1342-0001.qcd");
  EXPECT_EQ(AutomaticDataFilePath(start, 12, "/data/run"), "/data/run/Dec08-1342-0012.qcd");
  EXPECT_EQ(AutomaticDataFilePath(start, 3, "/data/"), "/data/Dec08-1342-0003.qcd");
  std::string tick;
  FormatTickText(start + 5, tick);
  EXPECT_EQ(tick, "Dec 08, 2026 13:42:05");
}

class SavingPolicyTest : public RunFixture {};

TEST_F(SavingPolicyTest, FiveSegmentsWithOverwriteLeaveOneFileNumberedOne) {
  SetProfile({{0, 20}, {1, 21}, {1, 22}, {1, 23}, {1, 24}, {1, 25}});
  doc->saveAfterSegment = 1;
  doc->saveAfterTest = 1;
  doc->overwriteEverySave = 1;
  engine->StartButton();
  RunUntilStopped(10);
  EXPECT_EQ(doc->stopText, "End of Timed Test");
  const auto files = DataFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].substr(files[0].size() - 9), "-0001.qcd");
  EXPECT_EQ(files[0].substr(0, 3), "Dec");
}

TEST_F(SavingPolicyTest, SavesAtEverySegmentAndEveryInterval) {
  SetProfile({{0, 20}, {1, 21}, {1, 22}, {3, 23}});
  doc->saveAfterSegment = 1;
  doc->saveEveryInterval = 1;
  doc->saveIntervalSeconds = 60;
  doc->saveAfterTest = 0;
  engine->StartButton();
  RunUntilStopped(10);
  // Segment changes at 1 and 2 minutes; interval saves after 1, 2, 3 and 4 minutes.
  EXPECT_EQ(DataFiles().size(), 6u);
  EXPECT_EQ(doc->fileCounter, 7);
}

TEST_F(SavingPolicyTest, ClearDataIsRefusedWhileRunningAndConfirmedOtherwise) {
  SetProfile({{0, 20}, {10, 30}});
  engine->StartButton();
  RunFor(1);
  const int records = doc->recordCount;
  EXPECT_FALSE(engine->ClearData());
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].text, "Cannot Clear Data while Running!\nStop Test First.");
  EXPECT_EQ(prompt.messages[0].caption, "Reset Data");
  EXPECT_EQ(doc->recordCount, records);

  engine->RunCommand(RunCommandType::Stop);
  EXPECT_FALSE(engine->ClearData());   // the recording prompt answers Cancel
  EXPECT_EQ(prompt.messages.back().text, "Are you sure you want to clear the data?\n");
  EXPECT_EQ(prompt.messages.back().caption, "Last Warning");
  EXPECT_GE(doc->recordCount, records);

  prompt.answers = {platform::Answer::Ok};
  EXPECT_TRUE(engine->ClearData());
  EXPECT_EQ(doc->recordCount, 0);
  EXPECT_EQ(doc->elapsedMinutes, 0.0f);
  EXPECT_EQ(doc->recordCapacity, 600);
  // The demand is flat at the present (stopped: off) set points.
  EXPECT_FLOAT_EQ(doc->demand.temperature[0], -299.9f);
  EXPECT_FLOAT_EQ(doc->demand.temperature[doc->demand.count - 1], -299.9f);
  RunFor(0.05);
  EXPECT_LT(doc->elapsedMinutes, 0.1f);   // the elapsed time restarted at zero
}

}  // namespace
}  // namespace kelvora::chamber::testing
