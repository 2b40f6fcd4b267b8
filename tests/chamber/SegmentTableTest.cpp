// The profile editor's segment table: what the cells take and refuse, rates, loops,
// run times and spreadsheet paste.
#include "ChamberFixture.h"
#include "chamber/SegmentTable.h"

namespace kelvora::chamber::testing {
namespace {

using SegmentTableTest = ChamberFixture;
using Col = SegmentColumn;

// Each case must be refused with a message that starts with its row and column label. The snapshot
// and the cleared modified flag then show that no refused edit changed the profile or marked it
// changed.
TEST_F(SegmentTableTest, EntriesOutsideTheirRangeAreRefusedNamingRowAndColumnAndChangeNothing) {
  MakeProfile(*doc, 4);
  doc->SetModified(false);
  SegmentTable table(*doc, false);
  // named is the prefix the refusal must start with. The LoopFrom column is labelled "Loop To" in
  // messages.
  struct Case { int row; Col column; const char* text; const char* named; };
  const Case cases[] = {
      {1, Col::Time, "-1", "Row 1, Time:"},
      {1, Col::Time, "abc", "Row 1, Time:"},
      {1, Col::Time, "off", "Row 1, Time:"},          // a duration is never off
      {2, Col::Temperature, "12,5", "Row 2, Temperature:"},
      {2, Col::Temperature, "-400", "Row 2, Temperature:"},
      {2, Col::Humidity, "101", "Row 2, Humidity:"},
      {3, Col::Vibration, "-1", "Row 3, Vibration:"},
      {3, Col::Deviation, "off", "Row 3, Deviation:"},
      {3, Col::Kind, "START VIB", "Row 3, Kind:"},     // only on the vibration-test table
      {0, Col::Kind, "LOOP", "Row 0, Kind:"},
      {1, Col::PidSet, "6", "Row 1, PID Set:"},
      {1, Col::Events, "9", "Row 1, Events:"},         // eight outputs by default
      {1, Col::EndTime, "1", "Row 1, End Time:"},
      {1, Col::LoopFrom, "0", "Row 1, Loop To:"},     // not a loop row
  };
  const ChamberProfile before = *doc;
  for (const Case& c : cases) {
    const std::string refused = table.Edit(c.row, c.column, c.text);
    // rfind(prefix, 0) only looks for the prefix at position 0, so a result of 0 means the message
    // starts with it.
    EXPECT_EQ(refused.rfind(c.named, 0), 0u) << c.text << " -> " << refused;
  }
  // The cast makes the document compare as a ChamberProfile, the same type as the snapshot taken
  // before the edits.
  EXPECT_TRUE(static_cast<const ChamberProfile&>(*doc) == before);
  EXPECT_FALSE(doc->IsModified());
}

// An accepted edit returns an empty string. Text is trimmed, "OFF" is accepted in any case and
// shown as "Off", and each change also rebuilds the demand curve.
TEST_F(SegmentTableTest, AcceptedEntriesChangeTheProfileAndItsDemandCurve) {
  MakeProfile(*doc, 3);
  SegmentTable table(*doc, false);
  EXPECT_EQ(table.Edit(2, Col::Temperature, " 85.5 "), "");
  EXPECT_FLOAT_EQ(doc->temperature[2], 85.5f);
  EXPECT_GT(doc->demand.temperature[doc->demand.count - 1], 85.0f);   // the curve ends on the new value
  EXPECT_EQ(table.Edit(1, Col::Humidity, "OFF"), "");
  EXPECT_TRUE(IsOff(doc->humidity[1]));
  EXPECT_EQ(table.Text(1, Col::Humidity), "Off");
  EXPECT_EQ(table.Edit(1, Col::Kind, "g.soak"), "");
  EXPECT_EQ(doc->kind[1], kGuaranteedSoak);
  EXPECT_EQ(table.Edit(2, Col::Kind, "6"), "");
  EXPECT_EQ(table.Text(2, Col::Kind), "WAIT A6");
  // Event numbers may be separated by commas or spaces. Event n sets bit n-1, so 1, 3 and 8 give 1
  // + 4 + 128 = 0x85, shown back as "1,3,8".
  EXPECT_EQ(table.Edit(1, Col::Events, "1, 3 8"), "");
  EXPECT_EQ(doc->events[1], 0x85);
  EXPECT_EQ(table.Text(1, Col::Events), "1,3,8");
  // An empty events cell clears every bit.
  EXPECT_EQ(table.Edit(1, Col::Events, ""), "");
  EXPECT_EQ(doc->events[1], 0);
  // The PID set is typed one higher than it is stored: "5" stores 4.
  EXPECT_EQ(table.Edit(2, Col::PidSet, "5"), "");
  EXPECT_EQ(doc->pidSet[2], 4);
  EXPECT_TRUE(doc->IsModified());
}

TEST_F(SegmentTableTest, TheRateColumnSetsTheDurationAndShowsTheChangePerMinute) {
  MakeProfile(*doc, 2);
  doc->temperature[0] = 20.0f;
  doc->temperature[1] = 80.0f;
  SegmentTable table(*doc, false);
  // Between 20 and 80 the temperature changes by 60, so a rate of 2 per minute gives 60 / 2 = 30
  // minutes. The rate is shown with two decimals and a leading pad.
  EXPECT_EQ(table.Edit(1, Col::TempRate, "2"), "");
  EXPECT_FLOAT_EQ(doc->time[1], 30.0f);
  EXPECT_EQ(table.Text(1, Col::TempRate), " 2.00");
  // Row 0 has no earlier row to change from, so its rate cell is blank and read-only.
  EXPECT_EQ(table.Text(0, Col::TempRate), "");
  EXPECT_FALSE(table.Editable(0, Col::TempRate));
  // No change to divide, or a rate of zero: refused, the duration stays.
  doc->humidity[1] = doc->humidity[0];
  // Equal humidities leave no change to divide by the rate, so any humidity rate is refused.
  EXPECT_NE(table.Edit(1, Col::HumidityRate, "1"), "");
  EXPECT_NE(table.Edit(1, Col::TempRate, "0"), "");
  EXPECT_FLOAT_EQ(doc->time[1], 30.0f);
}

TEST_F(SegmentTableTest, LoopRowsPointOnlyBackAndCountTheirBlockInTheEndTimes) {
  MakeProfile(*doc, 5);   // segment k lasts k minutes
  SegmentTable table(*doc, false);
  // LoopFrom becomes editable only once the row's kind is LOOP.
  EXPECT_FALSE(table.Editable(3, Col::LoopFrom));
  ASSERT_EQ(table.Edit(3, Col::Kind, "LOOP"), "");
  EXPECT_EQ(doc->loopFrom[3], 2);   // a fresh loop repeats the segment before it
  EXPECT_EQ(table.Edit(3, Col::LoopFrom, "3").rfind("Row 3, Loop To:", 0), 0u);   // its own row
  EXPECT_NE(table.Edit(3, Col::LoopFrom, "7"), "");                              // past the table
  EXPECT_NE(table.Edit(3, Col::LoopCount, "0"), "");
  // Loop back to row 1, so rows 1 and 2 form the repeated block.
  EXPECT_EQ(table.Edit(3, Col::LoopFrom, "1"), "");
  EXPECT_EQ(table.Edit(3, Col::LoopCount, "3"), "");
  // Rows 1..2 (1 + 2 minutes) run three times; the loop row itself adds its 3 minutes.
  const auto end = table.EndTimes();
  EXPECT_DOUBLE_EQ(end[2], 3.0);
  // 3 minutes for rows 0..2, plus two extra passes of the 3-minute block, plus the loop row's own
  // 3 minutes, makes 12.
  EXPECT_DOUBLE_EQ(end[3], 3.0 + 2 * 3.0 + 3.0);
  EXPECT_DOUBLE_EQ(end[4], end[3] + 4.0);
  EXPECT_DOUBLE_EQ(end[4], doc->TotalTimeMinutes());
  // The total of 16 minutes is formatted as h:mm:ss.
  EXPECT_EQ(table.Text(4, Col::EndTime), "0:16:00");
}

// The second constructor argument selects the vibration-test table. It adds kinds 4 and 5 and puts
// the VibTest column last; the plain table has neither.
TEST_F(SegmentTableTest, TheVibrationTestTableOffersTheVibrationKindsAndItsTestColumn) {
  MakeProfile(*doc, 3);
  SegmentTable plain(*doc, false);
  SegmentTable alt(*doc, true);
  EXPECT_EQ(plain.kindChoices(), (std::vector<int>{0, 1, 2, 3, 6}));
  EXPECT_EQ(alt.kindChoices(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(std::count(plain.columns().begin(), plain.columns().end(), Col::VibTest), 0);
  EXPECT_EQ(alt.columns().back(), Col::VibTest);
  // START VIB is accepted here, unlike on the plain table.
  EXPECT_EQ(alt.Edit(1, Col::Kind, "START VIB"), "");
  EXPECT_EQ(alt.Edit(1, Col::VibTest, "/tests/sine.qsp"), "");
  EXPECT_EQ(alt.Text(1, Col::VibTest), "/tests/sine.qsp");
}

TEST_F(SegmentTableTest, TitlesCarryTheUnitsInForce) {
  config::UnitFactors units;
  units.names[1] = "\xB0" "F";
  // The document is rebuilt with units whose names[1] is set. Temperature and its rate take that
  // name in their titles, humidity keeps its own unit, and Kind has none.
  doc = MakeDoc(units);
  SegmentTable table(*doc, false);
  EXPECT_EQ(table.Title(Col::Temperature), "Temperature (\xB0" "F)");
  EXPECT_EQ(table.Title(Col::TempRate), "Temp. Rate (\xB0" "F/min)");
  EXPECT_EQ(table.Title(Col::Humidity), "Humidity (% RH)");
  EXPECT_EQ(table.Title(Col::Kind), "Kind");
}

// Paste starts at the given row, overwrites existing rows and appends new ones. filled reports the
// rows that took data: four of the five lines, without the heading line.
TEST_F(SegmentTableTest, PastedSpreadsheetRowsFillAndAddRows) {
  MakeProfile(*doc, 2);
  SegmentTable table(*doc, false);
  int filled = 0;
  const std::string sheet =
      "Time\tTemp\tHum\tVib\r\n"
      "0\t25\t50\toff\r\n"
      "20\t60\t80\t1,5\r\n"      // decimal comma between tabs
      "30\t60\r\n"               // humidity and vibration keep the copied values
      "20\t25\t50\t0\r\n";
  ASSERT_EQ(table.Paste(0, sheet, &filled), "");
  EXPECT_EQ(filled, 4);
  ASSERT_EQ(doc->pointCount, 4);
  EXPECT_TRUE(IsOff(doc->vibration[0]));
  EXPECT_FLOAT_EQ(doc->vibration[1], 1.5f);
  EXPECT_FLOAT_EQ(doc->time[2], 30.0f);
  EXPECT_FLOAT_EQ(doc->humidity[2], 80.0f);
  EXPECT_FLOAT_EQ(doc->temperature[3], 25.0f);
  // 0 + 20 + 30 + 20 = 70 minutes.
  EXPECT_DOUBLE_EQ(doc->TotalTimeMinutes(), 70.0);

  // Comma-separated lines work the same.
  ASSERT_EQ(table.Paste(1, "15, 70, 85\n", &filled), "");
  EXPECT_FLOAT_EQ(doc->time[1], 15.0f);
  EXPECT_FLOAT_EQ(doc->humidity[1], 85.0f);
}

// A failed paste returns one message and leaves the profile and its modified flag untouched, even
// when earlier lines were valid.
TEST_F(SegmentTableTest, ABadPastedCellOrTooManyRowsChangeNothing) {
  MakeProfile(*doc, 3);
  doc->SetModified(false);
  SegmentTable table(*doc, false);
  const ChamberProfile before = *doc;
  // Pasting from row 1 puts the second line on row 2. The message therefore names both the pasted
  // line and the row, then repeats the cell's own refusal.
  EXPECT_EQ(table.Paste(1, "10,30\n10,abc\n10,40\n10,50\n"), "Pasted line 2: Row 2, Temperature: "
                                                          "enter a number from -299.8 to 9999.9 or \"off\"");
  // 250 blank lines followed by 1250 bytes of 'x' must also be refused.
  EXPECT_NE(table.Paste(0, std::string(250, '\n') + std::string(250 * 5, 'x')), "");
  std::string many;
  for (int i = 0; i < 201; ++i) many += "1,20\n";
  // 201 rows is more than the table allows, so the paste is refused before any row is filled.
  EXPECT_EQ(table.Paste(0, many), "Already have the maximum number of segments allowed");
  EXPECT_EQ(table.Paste(0, "\n\n"), "Nothing to paste: copy rows of time, temperature, humidity and vibration");
  EXPECT_TRUE(static_cast<const ChamberProfile&>(*doc) == before);
  EXPECT_FALSE(doc->IsModified());
}

}  // namespace
}  // namespace kelvora::chamber::testing
