// Import of old ".rsk" data files: the header, the fixed sizes, the blocks in order, the
// histogram bin order, seconds to minutes, the recomputed vibration values, the graph
// values and the units.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "chamber/ChamberFixture.h"
#include "chamber/ImportOldData.h"
#include "chamber/OldFormatText.h"
#include "chamber/OpenAnyChamberFile.h"
#include "config/Units.h"

namespace kelvora::chamber::testing {
namespace {

class OldDataTest : public ChamberFixture {
 protected:
  OldDataTest() : text(rsk::kLines, "\r\n") {}

  bool Import(CChamberDoc& d, OldDataGraphValues* graph = nullptr) {
    return d.ImportOldDataText(text.Bytes(), graph);
  }

  // Every entry of a history block set to `value`.
  void FillHistory(int first, const std::string& value) {
    for (int i = 0; i < rsk::kHistory; ++i) text.Set(first + i, value);
  }

  OldFormatText text;
};

TEST_F(OldDataTest, HeaderLinesGoToTheirFields) {
  const std::string header[] = {"4096", "3", "-2", "0.5", "10", "-20", "30", "1.5", "2.5", "3.5", "4.5",
                          "0.1", "0.2", "0.3", "0.4", "21.5", "X axis", "", "Y \xB0", std::string(30, 'L'),
                          "Jan 02, 1998 10:11:12", "ignored", "one", "two", "three", "ignored",
                          "C:\\OLD\\RIG.CHM"};
  for (int line = 1; line <= 27; ++line) text.Set(line, header[line - 1]);
  OldDataGraphValues graph;
  ASSERT_TRUE(Import(*doc, &graph));

  EXPECT_EQ(doc->sampleRate, 4096.0f);
  EXPECT_EQ(graph.displayIntegers, (std::array<int, 2>{3, -2}));
  EXPECT_EQ(graph.displayReals, (std::array<float, 4>{0.5f, 10.0f, -20.0f, 30.0f}));
  // Accumulated fatigue is kept on the channels the labels and blocks use, 0..3.
  EXPECT_EQ(doc->accumulatedFatigue[0], 1.5f);
  EXPECT_EQ(doc->accumulatedFatigue[3], 4.5f);
  EXPECT_EQ(doc->accumulatedFatigue[4], 0.0f);
  EXPECT_EQ(FixedText(doc->vibLabels[0]), "X axis");
  EXPECT_EQ(FixedText(doc->vibLabels[1]), "");
  EXPECT_EQ(FixedText(doc->vibLabels[2]), "Y \xB0");
  EXPECT_EQ(FixedText(doc->vibLabels[3]), std::string(19, 'L')) << "cut to fit the 20-byte field";
  EXPECT_EQ(FixedText(doc->vibLabels[4]), "CH5");
  EXPECT_EQ(doc->lastTickText, "Jan 02, 1998 10:11:12");
  EXPECT_EQ(doc->profileText1, "one");
  EXPECT_EQ(doc->profileText2, "two");
  EXPECT_EQ(doc->profileText3, "three");
  EXPECT_EQ(doc->profilePath, "C:\\OLD\\RIG.CHM");
  // The latest air temperature of line 16 is replaced by the last air history value.
  EXPECT_EQ(doc->lastTemp[1], 0.0f);
}

TEST_F(OldDataTest, FixedSizesAndWaveformsPaddedWithTheirLastSample) {
  doc->blockLength = 2048;
  for (int c = 0; c < 4; ++c) {
    text.Set(rsk::kWaveforms + c * 8000, std::to_string(c + 1));
    text.Set(rsk::kWaveforms + c * 8000 + 7999, std::to_string(-(c + 1) * 10));
  }
  ASSERT_TRUE(Import(*doc));
  EXPECT_EQ(doc->histogramBins, 162);
  EXPECT_EQ(doc->blockLength, 8192);
  EXPECT_EQ(doc->spectrumLength, 4096);
  EXPECT_EQ(doc->demand.count, 8640);
  EXPECT_EQ(doc->recordCapacity, 8640);
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(doc->vibBlock[c][0], c + 1);
    EXPECT_EQ(doc->vibBlock[c][1], 0.0f);
    for (int i : {7999, 8000, 8100, 8191}) EXPECT_EQ(doc->vibBlock[c][i], -(c + 1) * 10) << c << " " << i;
  }
  EXPECT_DOUBLE_EQ(OldWaveformTimeMs(0, 4096.0), 0.0);
  EXPECT_DOUBLE_EQ(OldWaveformTimeMs(4096, 4096.0), 1000.0);
  EXPECT_DOUBLE_EQ(OldWaveformTimeMs(8191, 4096.0), OldWaveformTimeMs(7999, 4096.0));
}

TEST_F(OldDataTest, HistogramsAreStoredUpperHalfFirstThenLowerHalfOutwards) {
  for (int c = 0; c < 4; ++c) {
    for (int k = 0; k < 162; ++k) text.Set(rsk::kHistograms + c * 162 + k, std::to_string(c * 1000 + k));
  }
  const auto file = ParseOldData(text.Bytes());
  ASSERT_NE(file, nullptr);
  for (int c = 0; c < 4; ++c) {
    const std::vector<float>& h = file->histogram[c];
    ASSERT_EQ(h.size(), 162u);
    for (int k = 0; k < 81; ++k) {
      EXPECT_EQ(h[81 + k], c * 1000 + k);
      EXPECT_EQ(h[80 - k], c * 1000 + 81 + k);
    }
  }
}

TEST_F(OldDataTest, HistoriesGoToRecordsAndDemandWithTimesInMinutes) {
  for (int i = 0; i < rsk::kHistory; ++i) {
    // Three records, then positions that repeat the last record's time.
    text.Set(rsk::kRecordTime + i, std::to_string(std::min(i, 2) * 30));
    text.Set(rsk::kDemandTime + i, std::to_string(i * 6));
  }
  for (int c = 0; c < 4; ++c) text.Set(rsk::kFatigue + c * rsk::kHistory + 1, std::to_string(c + 0.25));
  text.Set(rsk::kSkipped + 1, "999");   // the skipped block goes nowhere
  const std::pair<int, const char*> seconds[] = {
      {rsk::kAirTemp, "21"},      {rsk::kProductTemp, "22"}, {rsk::kDemandTemp, "23"},
      {rsk::kVibController, "4"}, {rsk::kDemandVib, "5"},    {rsk::kHumidity, "46"},
      {rsk::kDemandHumidity, "47"}};
  for (const auto& [first, value] : seconds) text.Set(first + 1, value);
  text.Set(rsk::kAirTemp + rsk::kHistory - 1, "26.5");
  text.Set(rsk::kVibController + rsk::kHistory - 1, "0.75");

  ASSERT_TRUE(Import(*doc));
  EXPECT_EQ(doc->recordCount, 3);
  EXPECT_FLOAT_EQ(doc->recordTime[1], 0.5f);
  EXPECT_FLOAT_EQ(doc->recordTime[8639], 1.0f);
  EXPECT_FLOAT_EQ(doc->demand.time[10], 1.0f);
  EXPECT_FLOAT_EQ(doc->demand.time[8639], 8639 * 0.1f);
  for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(doc->recordFatigueRate[c][1], c + 0.25f);
  EXPECT_EQ(doc->recordFatigueRate[4][1], 0.0f);
  EXPECT_EQ(doc->recordTemp[1][1], 21.0f);
  EXPECT_EQ(doc->recordTemp[0][1], 22.0f);
  EXPECT_EQ(doc->demand.temperature[1], 23.0f);
  EXPECT_EQ(doc->recordVibController[1], 4.0f);
  EXPECT_EQ(doc->demand.vibration[1], 5.0f);
  EXPECT_EQ(doc->recordHumidity[0][1], 46.0f);
  EXPECT_EQ(doc->demand.humidity[1], 47.0f);
  EXPECT_EQ(doc->lastTemp[1], 26.5f);
  EXPECT_EQ(doc->lastVibController, 0.75f);
  // Nothing of the skipped block reached a record or the demand.
  EXPECT_EQ(doc->recordTemp[0][0], 0.0f);
  EXPECT_EQ(doc->recordFatigueRate[0][0], 0.0f);
}

TEST_F(OldDataTest, VibrationValuesAreRecomputedFromTheWaveforms) {
  // 8192 Hz: the 8192-sample block has one line per hertz. A sine of amplitude 2 at
  // 100 Hz on channel 0; channel 1 stays silent.
  text.Set(1, "8192");
  for (int i = 0; i < 8000; ++i) {
    text.Set(rsk::kWaveforms + i, std::to_string(2.0 * std::sin(2.0 * std::numbers::pi * 100.0 * i / 8192.0)));
  }
  for (int line = 12; line <= 15; ++line) text.Set(line, "123");   // stored RMS values
  text.Set(8, "nan");                                                // accumulated fatigue
  ASSERT_TRUE(Import(*doc));
  EXPECT_NEAR(doc->lastVibRms[0], 2.0 / std::numbers::sqrt2, 0.05);
  EXPECT_GT(doc->lastVelocity[0], 0.0f);
  EXPECT_GT(doc->lastFatigueRate[0], 0.0f);
  EXPECT_FLOAT_EQ(doc->lastVibRms[1], 1e-20f) << "a silent channel";
  EXPECT_EQ(doc->lastVibRms[4], 0.0f) << "a channel not in use";
  EXPECT_EQ(doc->accumulatedFatigue[0], 1e-20f) << "not a number after a load";
  // The spectrum peaks at the sine's line.
  int peak = 0;
  for (int i = 1; i < doc->spectrumLength; ++i) {
    if (doc->spectrum[0][i] > doc->spectrum[0][peak]) peak = i;
  }
  EXPECT_EQ(peak, 100);
  EXPECT_EQ(doc->spectrum[1][100], 1e-20f);
  // The band follows the file's sample rate.
  EXPECT_LE(doc->bandHigh, 4096.0f);
}

TEST_F(OldDataTest, OldValuesAreInBaseUnitsAndComeInTheUnitsShown) {
  config::UnitChoices choices;
  choices.temperature = 1;   // degrees Fahrenheit
  auto shownF = MakeDoc(config::ComputeUnitFactors(choices));
  FillHistory(rsk::kAirTemp, "25");
  FillHistory(rsk::kDemandTemp, "-299.9");
  FillHistory(rsk::kHumidity, "50");
  text.Set(16, "100");
  ASSERT_TRUE(Import(*shownF));
  EXPECT_NEAR(shownF->recordTemp[1][0], 77.0f, 1e-3);
  EXPECT_NEAR(shownF->lastTemp[1], 77.0f, 1e-3);
  EXPECT_EQ(shownF->demand.temperature[5], kOffMarker) << "off stays off";
  EXPECT_EQ(shownF->recordHumidity[0][0], 50.0f);
  // What the file does not hold keeps its value in the units shown.
  EXPECT_NEAR(shownF->temperature[0], 10.0f, 1e-4);
  EXPECT_NEAR(shownF->tempHighLimit, 9999.9f, 1e-2);
  EXPECT_EQ(shownF->context().units.temperature, config::ComputeUnitFactors(choices).temperature);
}

TEST_F(OldDataTest, GraphValuesAreTheRangesOfTheHistoriesAndTheLastRecordTime) {
  FillHistory(rsk::kRecordTime, "600");
  text.Set(rsk::kAirTemp + 10, "-12.5");
  text.Set(rsk::kProductTemp + 20, "85");
  text.Set(rsk::kDemandVib + 30, "6");
  text.Set(rsk::kHumidity + 40, "nan");
  text.Set(rsk::kDemandHumidity + 40, "95");
  text.Set(rsk::kFatigue + 3 * rsk::kHistory + 50, "0.125");
  OldDataGraphValues graph;
  ASSERT_TRUE(Import(*doc, &graph));
  EXPECT_EQ(graph.timeSpanMinutes, 10.0f);
  EXPECT_EQ(graph.temperature.low, -12.5f);
  EXPECT_EQ(graph.temperature.high, 85.0f);
  EXPECT_EQ(graph.vibration.low, 0.0f);
  EXPECT_EQ(graph.vibration.high, 6.0f);
  EXPECT_EQ(graph.humidity.high, 95.0f) << "a value that is not a number is passed over";
  EXPECT_EQ(graph.fatigueRate.high, 0.125f);
  EXPECT_FALSE(graph.fatigueRate.Empty());
  EXPECT_TRUE(ValueRange{}.Empty());
}

TEST_F(OldDataTest, UnreadableFilesChangeNothingAndBrokenOnesNeverCrash) {
  doc->sampleRate = 1234.0f;
  EXPECT_FALSE(doc->ImportOldData((folder / "missing.rsk").string()));
  EXPECT_FALSE(doc->ImportOldData(folder.path().string()));
  EXPECT_EQ(doc->sampleRate, 1234.0f);
  EXPECT_TRUE(prompt.messages.empty());

  // An empty file: every line reads as 0.
  EXPECT_TRUE(doc->ImportOldDataText({}));
  EXPECT_EQ(doc->demand.count, 8640);
  EXPECT_EQ(doc->recordCount, 1);
  EXPECT_GE(doc->sampleRate, 100.0f) << "the analysis limits hold the sample rate";

  // Long lines, zero bytes and binary junk in the header do not shift the blocks.
  text.Set(20, std::string(200, 'Z'));
  text.Set(21, std::string("a\0b", 3));
  text.Set(27, std::string(300, '\xff'));
  text.Set(rsk::kWaveforms, "3.5");
  text.Set(rsk::kAirTemp + rsk::kHistory - 1, "19");
  ASSERT_TRUE(Import(*doc));
  EXPECT_EQ(FixedText(doc->vibLabels[3]), std::string(19, 'Z'));
  EXPECT_EQ(doc->lastTickText, "a");
  EXPECT_EQ(doc->profilePath, std::string(47, '\xff'));
  EXPECT_EQ(doc->vibBlock[0][0], 3.5f);
  EXPECT_EQ(doc->lastTemp[1], 19.0f);
  EXPECT_TRUE(prompt.messages.empty());
}

// A small file made by hand (LF line ends, zeros left as empty lines): three records of
// a short run with a square wave on channel 0.
TEST_F(OldDataTest, HandMadeFileImports) {
  const std::string path = std::string(KELVORA_TEST_DATA) + "/old/sample.rsk";
  OldDataGraphValues graph;
  ASSERT_TRUE(doc->ImportOldData(path, &graph));
  EXPECT_EQ(doc->sampleRate, 2048.0f);
  EXPECT_EQ(graph.displayIntegers, (std::array<int, 2>{1, 0}));
  EXPECT_EQ(graph.displayReals, (std::array<float, 4>{0.0f, 100.0f, -50.0f, 150.0f}));
  EXPECT_EQ(doc->accumulatedFatigue[0], 0.5f);
  EXPECT_EQ(FixedText(doc->vibLabels[2]), "Fixture Z");
  EXPECT_EQ(FixedText(doc->vibLabels[3]), "A label longer than");
  EXPECT_EQ(doc->lastTickText, "Mar 04, 1999 14:05:09");
  EXPECT_EQ(doc->profileText2, "Sine sweep");
  EXPECT_EQ(doc->profilePath, "C:\\RSK\\OLDTEST.CHM");
  EXPECT_EQ(doc->recordCount, 3);
  EXPECT_FLOAT_EQ(doc->recordTime[2], 2.0f);
  EXPECT_FLOAT_EQ(doc->demand.time[4], 2.0f);
  EXPECT_EQ(doc->recordTemp[1][2], 23.5f);
  EXPECT_EQ(doc->recordTemp[0][1], 21.5f);
  EXPECT_EQ(doc->recordHumidity[0][2], 47.0f);
  EXPECT_EQ(doc->recordFatigueRate[0][2], 0.3f);
  EXPECT_EQ(doc->lastTemp[1], 24.5f);
  EXPECT_EQ(doc->lastVibController, 1.2f);
  EXPECT_EQ(doc->demand.humidity[8639], 50.0f);
  EXPECT_EQ(doc->vibBlock[0][32], -1.0f);
  EXPECT_EQ(doc->vibBlock[1][0], 0.5f);
  // A square wave of amplitude 1: most of its power lies in the analysis band.
  EXPECT_GT(doc->lastVibRms[0], 0.5f);
  EXPECT_LT(doc->lastVibRms[0], 1.1f);
  EXPECT_EQ(graph.timeSpanMinutes, 2.0f);
  EXPECT_EQ(graph.temperature.high, 30.0f);
  EXPECT_TRUE(doc->IsComplete());

  // The same file under an upper-case ending, through the one entry for any file.
  std::filesystem::copy_file(path, folder / "SAMPLE.RSK");
  auto other = MakeDoc();
  const OpenResult r = OpenAnyChamberFile(*other, (folder / "SAMPLE.RSK").string());
  EXPECT_TRUE(r.opened && r.complete && r.dataFile);
  EXPECT_EQ(r.kind, ChamberFileKind::OldData);
  EXPECT_EQ(other->recordCount, 3);
}

}  // namespace
}  // namespace kelvora::chamber::testing
