/*
 * Tests ScheduleList, the editable list of schedule rows, together with its storage in the
 * settings, the status line, and RunScheduleFromWindow. That last function starts a schedule from
 * a row chosen in a window, after asking the operator through the prompt. Test rows are shown with
 * a running number, and loop rows are not counted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/ScheduleFile.h"
#include "automation/ScheduleList.h"
#include "automation/StationFixture.h"

namespace kelvora::automation {
namespace {

using Rows = std::vector<std::string>;

// Each add returns the new row's index: after the selected row, or at the end for -1. Numbers are
// recounted after each edit. LoopFields gives a loop row's count and first test, or 10 and 1 for a
// row that is not a loop.
TEST(ScheduleList, EditsKeepTheTestRowsNumbered) {
  ScheduleList list;
  EXPECT_EQ(list.AddProgram(-1, "/a.qcp"), 0);
  EXPECT_EQ(list.AddProgram(-1, "/b.qcp"), 1);
  EXPECT_EQ(list.AddLoop(-1, 3, 1), 2);
  EXPECT_EQ(list.AddProgram(0, "/c.qcp"), 1);   // after the selection
  EXPECT_EQ(list.rows(), (Rows{"1) /a.qcp", "2) /c.qcp", "3) /b.qcp", "* LOOP 3 times from test 1"}));
  EXPECT_EQ(list.LoopFields(3), std::make_pair(3, 1));
  EXPECT_EQ(list.LoopFields(0), std::make_pair(10, 1));
  EXPECT_EQ(list.AddLoop(3, 5, 2), 3);           // a selected loop row is edited in place
  EXPECT_EQ(list.rows()[3], "* LOOP 5 times from test 2");
  EXPECT_EQ(list.MoveDown(0), 1);
  EXPECT_EQ(list.rows(), (Rows{"1) /c.qcp", "2) /a.qcp", "3) /b.qcp", "* LOOP 5 times from test 2"}));
  EXPECT_EQ(list.MoveUp(0), 0);                   // not beyond the ends
  EXPECT_EQ(list.MoveDown(3), 3);
  EXPECT_EQ(list.Delete(3), 2);                   // the last row: the previous one is selected
  EXPECT_EQ(list.Delete(0), 0);
  EXPECT_EQ(list.rows(), (Rows{"1) /a.qcp", "2) /b.qcp"}));
}

// Store removes only the first number and ") ", so "/a) x.qcp" keeps its own. Loop rows are stored
// as they are, and FromStored numbers the rows again.
TEST(ScheduleList, StoredWithoutNumbersAndReadBackNumbered) {
  test::StationFixture f;
  ScheduleList list(Rows{"1) /a) x.qcp", "* LOOP 2 times from test 1", "3) /b.qcp"});
  ASSERT_TRUE(list.Store(f.Ini()));
  EXPECT_EQ(ReadStoredSchedule(f.Ini()), (Rows{"/a) x.qcp", "* LOOP 2 times from test 1", "/b.qcp"}));
  EXPECT_EQ(ScheduleList::FromStored(f.Ini()).rows(), list.rows());
  ASSERT_TRUE(ScheduleList(Rows{"1) /c.qcp"}).Store(f.Ini()));   // shorter lists clear the rest
  EXPECT_EQ(ReadStoredSchedule(f.Ini()), (Rows{"/c.qcp"}));
}

// The status line shows currentRow minus one as the test, so SetRow(3) is test 2, and passCount
// plus one as the pass. In the cases, a selected row past the first asks where to start: No starts
// at row 1, Yes at the selected index plus one, and Cancel starts nothing. A schedule that is
// already running asks first, and No leaves it at row 5. Each answer uses one message.
TEST(ScheduleList, StatusLineAndRunScheduleQuestions) {
  automation::ScheduleFlags flags;
  EXPECT_EQ(ScheduleStatusText(flags), "");
  flags.SetRow(3);
  EXPECT_EQ(ScheduleStatusText(flags), "Currently running test 2");
  flags.passCount = 1;
  EXPECT_EQ(ScheduleStatusText(flags), "Currently running test 2 (pass 2)");

  struct Case {
    int selected;
    bool running;
    std::vector<platform::Answer> answers;
    bool started;
    int row;
  } cases[] = {
      {-1, false, {}, true, 1},
      {0, false, {}, true, 1},
      {2, false, {platform::Answer::No}, true, 1},   // row 3 selected, No: row 1
      {2, false, {platform::Answer::Yes}, true, 3},
      {2, false, {platform::Answer::Cancel}, false, 0},
      {-1, true, {platform::Answer::No}, false, 5},
      {-1, true, {platform::Answer::Yes}, true, 1},
  };
  for (const Case& c : cases) {
    test::StationFixture f;
    station::ChamberStation& s = f.Station();
    if (c.running) s.scheduleFlags().SetRow(5);
    f.prompt.answers = c.answers;
    EXPECT_EQ(RunScheduleFromWindow(s, f.prompt, c.selected), c.started) << c.selected;
    EXPECT_EQ(s.scheduleFlags().currentRow, c.row) << c.selected;
    EXPECT_EQ(s.scheduleFlags().stepDone, c.started);
    EXPECT_EQ(f.prompt.messages.size(), c.answers.size());
  }
}

}  // namespace
}  // namespace kelvora::automation
