/*
 * Tests the schedule file format and a schedule's run through a station. Rows stored in the
 * settings are opened one after another, loop rows jump back, and at the end the schedule sits at
 * row 0 with passCount cleared. Starts records each test begun by watching run-state changes, and
 * RunOut ticks the virtual clock until the schedule is over.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "automation/ScheduleFile.h"
#include "automation/ScheduleFlags.h"
#include "automation/StationFixture.h"
#include "automation/TestSchedule.h"
#include "chamber/ChamberDoc.h"
#include "station/StationObserver.h"

namespace kelvora::automation {
namespace {

// ParseScheduleLines drops empty lines and accepts both CR LF and LF. With true it also strips a
// leading number and ") ", but only the first one, and leaves loop rows and unnumbered paths
// unchanged.
TEST(ScheduleFile, LinesAreRowsAndTheLoaderTakesThePaths) {
  const std::string text = "1) /p/a.qcp\r\n\r\n2) /p/b) x.qcp\n* LOOP 3 times from test 1\r\n/p/c.qcp";
  EXPECT_EQ(ParseScheduleLines(text, false),
            (std::vector<std::string>{"1) /p/a.qcp", "2) /p/b) x.qcp", "* LOOP 3 times from test 1", "/p/c.qcp"}));
  EXPECT_EQ(ParseScheduleLines(text, true),
            (std::vector<std::string>{"/p/a.qcp", "/p/b) x.qcp", "* LOOP 3 times from test 1", "/p/c.qcp"}));
  EXPECT_TRUE(ParseScheduleLines("\r\n\n", true).empty());
  EXPECT_EQ(ScheduleFileText({"1) a", "* LOOP 2 times from test 1"}), "1) a\r\n* LOOP 2 times from test 1\r\n");
  EXPECT_EQ(ScheduleRowKey(7), "Number 07");
  EXPECT_EQ(LoopRowText(10, 1), "* LOOP 10 times from test 1");
}

// Every test the schedule starts, by file name.
struct Starts final : station::StationObserver {
  // It registers on construction and unregisters on destruction, so it must not outlive the
  // station.
  explicit Starts(station::ChamberStation& s) : station(s) { station.AddObserver(this); }
  ~Starts() override { station.RemoveObserver(this); }
  void RunStateChanged(bool running) override {
    if (running) names += std::filesystem::path(station.document()->profilePath).stem().string();
  }
  station::ChamberStation& station;
  std::string names;
};

class ScheduleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    a = f.Profile("A.qcp", 1.0f);
    b = f.Profile("B.qcp", 1.0f);
  }
  station::ChamberStation& Open() {
    station::ChamberStation& s = f.Station();
    EXPECT_TRUE(s.OpenTestFile(a, true));
    return s;
  }
  // Ticks until the schedule has finished (or a bound far past it).
  void RunOut(station::ChamberStation& s, int most = 20000) {
    // It stops early only when both are idle: no active schedule, which is row 0, and no running
    // test.
    for (int i = 0; i < most && (s.scheduleFlags().currentRow != 0 || s.IsRunning()); ++i) f.Tick();
  }
  test::StationFixture f;
  std::string a, b;
};

// A loop with count n runs its range n times in all, jumping back n - 1 times, so count 3 gives
// ABABAB. In the last case, the first loop repeats A once, and the second loop names test 3, which
// is past the last test, and adds no run.
TEST_F(ScheduleTest, ALoopRunsItsRowsAgainAsOftenAsItsCountSays) {
  struct Case {
    std::vector<std::string> rows;
    std::string starts;
  } cases[] = {
      {{"A", "B", "* LOOP 3 times from test 1"}, "ABABAB"},
      {{"A", "* LOOP 1 times from test 1", "B"}, "AB"},   // a count of 1 does not jump back
      {{"A", "* LOOP 2 times from test 1", "* LOOP 2 times from test 3", "B"}, "AAB"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> rows;
    // Single letters become profile paths in the fixture folder, and loop rows are stored as
    // written.
    for (const std::string& r : c.rows) rows.push_back(r.size() == 1 ? (f.root.path() / (r + ".qcp")).string() : r);
    ASSERT_TRUE(StoreSchedule(f.Ini(), rows));
    station::ChamberStation& s = Open();
    Starts starts(s);
    s.testSchedule().Start(1);
    RunOut(s);
    EXPECT_EQ(starts.names, c.starts);
    EXPECT_EQ(s.scheduleFlags().currentRow, 0);
    EXPECT_EQ(s.scheduleFlags().passCount, 0);
    EXPECT_EQ(s.document()->stopText, "End of Timed Test");
  }
}

// Loading replaces the stored schedule with the file's paths, minus numbers and blank lines, which
// also clears the old Number 05 row. The start waits ten ticks and comes on the eleventh. While
// the first row runs, currentRow is already 2, one past it. Failed loads of a missing file or a
// folder leave the stored rows unchanged.
TEST_F(ScheduleTest, AScheduleFileLoadedFromTheCommandLineStartsElevenTicksLater) {
  f.Ini().WriteString(kScheduleSection, "Number 05", "/old/row.qcp");
  const std::string file = (f.root.path() / "s.qtl").string();
  test::WriteBytes(file, "1) " + a + "\r\n\r\n2) " + b + "\r\n");
  station::ChamberStation& s = Open();
  ASSERT_TRUE(s.testSchedule().LoadScheduleFile(file));
  EXPECT_EQ(ReadStoredSchedule(f.Ini()), (std::vector<std::string>{a, b}));
  f.Tick(10);
  EXPECT_FALSE(s.IsRunning());
  f.Tick();
  EXPECT_TRUE(s.IsRunning());
  EXPECT_EQ(s.document()->stopText, "Starting Scheduled Test");
  EXPECT_EQ(s.scheduleFlags().currentRow, 2);

  EXPECT_FALSE(s.testSchedule().LoadScheduleFile((f.root.path() / "none.qtl").string()));
  EXPECT_FALSE(s.testSchedule().LoadScheduleFile(f.root.path().string()));   // a folder
  EXPECT_EQ(ReadStoredSchedule(f.Ini()), (std::vector<std::string>{a, b}));
}

// A row that fails to open starts nothing. The schedule waits at row 2 with stepDone cleared
// instead of going on to b.
TEST_F(ScheduleTest, ARowThatDoesNotOpenLeavesTheScheduleWaitingAtTheNextRow) {
  ASSERT_TRUE(StoreSchedule(f.Ini(), {(f.root.path() / "gone.qcp").string(), b}));
  station::ChamberStation& s = Open();
  s.testSchedule().Start(1);
  f.Tick(30);
  EXPECT_FALSE(s.IsRunning());
  EXPECT_EQ(s.scheduleFlags().currentRow, 2);
  EXPECT_FALSE(s.scheduleFlags().stepDone);
  EXPECT_FALSE(f.prompt.messages.empty());   // not quiet: the operator hears of it
}

// Two loops that point at each other would jump without end. Instead the schedule is back at row 0
// within two ticks.
TEST_F(ScheduleTest, LoopRowsThatJumpAmongThemselvesEndTheSchedule) {
  ASSERT_TRUE(StoreSchedule(f.Ini(), {"* LOOP 2000000000 times from test 2", "* LOOP 2000000000 times from test 1"}));
  station::ChamberStation& s = Open();
  s.testSchedule().Start(1);
  f.Tick(2);
  EXPECT_EQ(s.scheduleFlags().currentRow, 0);
  EXPECT_FALSE(s.IsRunning());
}

// StopButton ends the whole schedule, and 2000 more ticks show that no later row starts.
TEST_F(ScheduleTest, AnOperatorStopEndsTheSchedule) {
  ASSERT_TRUE(StoreSchedule(f.Ini(), {a, b}));
  station::ChamberStation& s = Open();
  s.testSchedule().Start(1);
  f.Tick(2);
  ASSERT_TRUE(s.IsRunning());
  s.StopButton();
  f.Tick(2000);
  EXPECT_FALSE(s.IsRunning());
  EXPECT_EQ(s.scheduleFlags().currentRow, 0);
}

}  // namespace
}  // namespace kelvora::automation
