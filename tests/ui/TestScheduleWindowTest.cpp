/*
 * Checks the schedule dialog against a station fixture whose prompt hands out the picked files and
 * the answers to questions in order. A stored schedule is shown with numbered program rows and
 * loop rows as written. Adding inserts below the selection, running stores the list and sets the
 * station's schedule flags, and deleting everything and then closing stores an empty list.
 */
#include <gtest/gtest.h>

#include <QListWidget>
#include <string>
#include <vector>

#include "QtTestApp.h"
#include "automation/ScheduleFile.h"
#include "automation/StationFixture.h"
#include "ui/dialogs/CShakerTestSchedule.h"

namespace kelvora::ui {
namespace {

// Collects the texts of the list's rows, top to bottom, for whole-list comparisons.
std::vector<std::string> Shown(const CShakerTestSchedule& w) {
  std::vector<std::string> rows;
  for (int i = 0; i < w.list()->count(); ++i) rows.push_back(w.list()->item(i)->text().toStdString());
  return rows;
}

TEST(TestScheduleWindow, EditsTheListAndStartsWhereTheOperatorSays) {
  testing::TestApplication();
  test::StationFixture f;
  ASSERT_TRUE(automation::StoreSchedule(f.Ini(), {"/p/a.qcp", "* LOOP 2 times from test 1"}));
  station::ChamberStation& station = f.Station();
  CShakerTestSchedule w(station, f.prompt, nullptr);
  // Program rows carry their number, and the loop line is shown as stored.
  EXPECT_EQ(Shown(w), (std::vector<std::string>{"1) /p/a.qcp", "* LOOP 2 times from test 1"}));
  EXPECT_EQ(w.statusText(), "");

  w.list()->setCurrentRow(0);
  f.prompt.files = {std::string("/p/b.qcp")};
  // With row 0 selected, the new program lands at row 1 and becomes current, pushing the loop row
  // down to 2.
  w.AddProgram();
  EXPECT_EQ(Shown(w), (std::vector<std::string>{"1) /p/a.qcp", "2) /p/b.qcp", "* LOOP 2 times from test 1"}));
  EXPECT_EQ(w.list()->currentRow(), 1);

  w.list()->setCurrentRow(2);
  f.prompt.answers = {platform::Answer::No};   // "Start running at test number 3?": No starts at row 1
  w.RunSchedule();
  EXPECT_EQ(station.scheduleFlags().currentRow, 1);
  // stepDone is set along with the start row after a run request.
  EXPECT_TRUE(station.scheduleFlags().stepDone);
  EXPECT_EQ(automation::ReadStoredSchedule(f.Ini()),
            (std::vector<std::string>{"/p/a.qcp", "/p/b.qcp", "* LOOP 2 times from test 1"}));

  // Mimics a schedule already under way: row 3, with one pass done.
  station.scheduleFlags().SetRow(3);
  station.scheduleFlags().passCount = 1;
  f.prompt.answers = {platform::Answer::No};
  w.RunSchedule();   // the list is stored again, and the restart question declined
  EXPECT_EQ(station.scheduleFlags().currentRow, 3);

  // Ok confirms the question asked before everything is deleted.
  f.prompt.answers = {platform::Answer::Ok};
  w.DeleteAll();
  EXPECT_TRUE(Shown(w).empty());
  // Closing stores the now-empty list, so the stored schedule reads back empty.
  w.CloseStoring();
  EXPECT_TRUE(automation::ReadStoredSchedule(f.Ini()).empty());
}

}  // namespace
}  // namespace kelvora::ui
