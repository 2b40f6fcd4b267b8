#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "chamber/ChamberDoc.h"
#include "chamber/RunEngine.h"
#include "chamber/StopCodes.h"
#include "platform/Clock.h"
#include "platform/Dispatcher.h"
#include "platform/IniFile.h"
#include "platform/LockstepClock.h"
#include "platform/Prompt.h"
#include "station/ChamberStation.h"
#include "station/MainCycle.h"
#include "support/TempFolder.h"

namespace kelvora::station {
namespace {

using namespace std::chrono_literals;

const platform::Clock::WallTime kStart = platform::Clock::WallTime{} + std::chrono::hours(24 * 20000);

std::string Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A data folder with the simulated chamber selected and a short profile: a 6-minute
// ramp from 20 to 40 degrees and humidity, a 4-minute soak, saved after each segment.
struct Machine {
  explicit Machine(const std::filesystem::path& root) : root(root) {
    std::filesystem::create_directories(root / "data");
    std::filesystem::create_directories(root / "out");
    folders.data = (root / "data").string() + "/";
    folders.program = folders.data;
    platform::IniFile(root / "data" / "chamber.ini").WriteInt("Communication", "Controller Type", 3);
    chamber::ChamberDocContext context;
    context.folders = folders;
    chamber::CChamberDoc doc(context);
    doc.pointCount = 3;
    const float times[] = {0, 6, 4}, temps[] = {20, 40, 40}, humidity[] = {30, 60, 60};
    for (int k = 0; k < 3; ++k) {
      doc.time[k] = times[k];
      doc.temperature[k] = temps[k];
      doc.humidity[k] = humidity[k];
      doc.vibration[k] = 1;
    }
    doc.dataFolder = (root / "out").string();
    doc.saveAfterSegment = 1;
    doc.saveAfterTest = 1;
    profile = (root / "profile.qcp").string();
    EXPECT_TRUE(doc.SaveProfileFile(profile));
  }

  StationContext Context(platform::Clock& clock, platform::Dispatcher& dispatcher, bool lockStep) {
    StationContext c;
    c.folders = folders;
    c.prompt = &prompt;
    c.clock = &clock;
    c.dispatcher = &dispatcher;
    c.randomSeed = 11;
    c.lockStep = lockStep;
    return c;
  }

  // Every data file the run saved, by name.
  std::vector<std::pair<std::string, std::string>> DataFiles() const {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& e : std::filesystem::directory_iterator(root / "out")) {
      files.emplace_back(e.path().filename().string(), Bytes(e.path()));
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  std::filesystem::path root;
  config::Folders folders;
  std::string profile;
  platform::RecordingPrompt prompt;
};

// The threaded driver's poll-done notifications, handed over as a clock in lock step
// needs them: the driver is idle once it has posted, busy again once its handler ran.
class LockstepPosts final : public platform::Dispatcher {
 public:
  LockstepPosts(platform::QueueDispatcher& queue, platform::LockstepClock& clock) : queue_(queue), clock_(clock) {}
  void Post(std::function<void()> work) override {
    queue_.Post([this, work = std::move(work)] {
      clock_.MarkBusy();   // the handler releases the next poll
      work();
    });
    clock_.MarkIdle();
  }

 private:
  platform::QueueDispatcher& queue_;
  platform::LockstepClock& clock_;
};

// The dry run as it ran before polls were served inline: the simulated chamber on its
// worker thread, paced on a clock kept in lock step with the ticks.
std::vector<std::pair<std::string, std::string>> RunThreaded(const std::filesystem::path& root) {
  Machine machine(root);
  platform::LockstepClock clock(kStart);
  clock.SetObservationRelativeSleeps(true);
  platform::QueueDispatcher queue;
  LockstepPosts posts(queue, clock);
  clock.MarkBusy();   // the first poll runs as soon as the driver starts
  ChamberStation station(machine.Context(clock, posts, false));
  clock.WaitSettled();
  const auto period = std::chrono::duration_cast<platform::Clock::Duration>(500ms);
  std::optional<platform::Clock::Duration> pollEnds = clock.Monotonic() + period;
  EXPECT_TRUE(station.OpenTestFile(machine.profile, true));
  station.StartFromBeginning();
  for (int tick = 0; tick < 20000 && station.IsRunning(); ++tick) {
    const auto next = clock.Monotonic() + station::MainCycle::kPeriod;
    if (pollEnds && next < *pollEnds) {
      clock.AdvanceWithoutWaiting(station::MainCycle::kPeriod);
    } else {
      EXPECT_TRUE(clock.Advance(station::MainCycle::kPeriod));
    }
    station.Tick();
    if (queue.Drain() > 0) {
      clock.WaitSettled();
      pollEnds = clock.Monotonic() + period;
    }
  }
  EXPECT_FALSE(station.IsRunning());
  clock.Release();
  return machine.DataFiles();
}

std::vector<std::pair<std::string, std::string>> RunInline(const std::filesystem::path& root) {
  Machine machine(root);
  platform::VirtualClock clock(kStart);
  platform::QueueDispatcher queue;
  ChamberStation station(machine.Context(clock, queue, true));
  EXPECT_TRUE(station.OpenTestFile(machine.profile, true));
  station.StartFromBeginning();
  for (int tick = 0; tick < 20000 && station.IsRunning(); ++tick) {
    clock.Advance(station::MainCycle::kPeriod);
    station.Tick();
    EXPECT_EQ(queue.Drain(), 0u);   // nothing crosses threads
  }
  EXPECT_FALSE(station.IsRunning());
  return machine.DataFiles();
}

TEST(ChamberStation, InlinePollsSaveTheSameDataFilesAsTheThreadedDriver) {
  // Both runs in the same folder, one after the other: the files name their folders.
  test::TempFolder root;
  const auto threaded = RunThreaded(root.path());
  std::filesystem::remove_all(root.path() / "out");
  const auto served = RunInline(root.path());
  ASSERT_EQ(threaded.size(), 2u);   // after the ramp and at the end of the test
  ASSERT_EQ(served.size(), threaded.size());
  for (std::size_t i = 0; i < threaded.size(); ++i) {
    EXPECT_EQ(served[i].first, threaded[i].first);
    EXPECT_TRUE(served[i].second == threaded[i].second) << served[i].first << " differs";
  }
  // The records followed the chamber, not a constant.
  chamber::ChamberDocContext context;
  context.folders.data = (root.path() / "data").string() + "/";
  chamber::CChamberDoc doc(context);
  ASSERT_TRUE(doc.OpenFile((root.path() / "out" / served.back().first).string()));
  EXPECT_EQ(doc.stopText, "End of Timed Test");
  EXPECT_NEAR(doc.recordTemp[0][doc.recordCount - 1], 40.0f, 2.0f);
}

// What a front end sees of a test: the one it opened stays when another cannot be read,
// and the observer hears of each change.
struct Events final : StationObserver {
  void TestClosing() override { seen += "closing;"; }
  void TestOpened() override { seen += "opened;"; }
  void DriverReplacing() override { seen += "driver;"; }
  void RunStateChanged(bool running) override { seen += running ? "running;" : "stopped;"; }
  std::string seen;
};

TEST(ChamberStation, OpeningTestsKeepsTheOpenOneOnFailureAndTellsTheObserver) {
  test::TempFolder root;
  Machine machine(root.path());
  platform::VirtualClock clock(kStart);
  platform::QueueDispatcher queue;
  ChamberStation station(machine.Context(clock, queue, true));
  Events events;
  station.AddObserver(&events);

  ASSERT_TRUE(station.OpenTestFile(machine.profile, true));
  EXPECT_EQ(events.seen, "opened;");
  chamber::CChamberDoc* open = station.document();

  std::ofstream((root.path() / "broken.qcp").string()) << "not a chamber file";
  EXPECT_FALSE(station.OpenTestFile((root.path() / "notes.txt").string(), true));
  EXPECT_TRUE(machine.prompt.messages.empty());   // quiet
  station.StartFromBeginning();
  EXPECT_FALSE(station.OpenTestFile((root.path() / "broken.qcp").string(), false));
  EXPECT_FALSE(station.IsRunning());   // stopped before the file was tried
  EXPECT_FALSE(station.OpenTestFile((root.path() / "notes.txt").string(), false));
  EXPECT_EQ(station.document(), open);
  EXPECT_EQ(station.document()->profilePath, machine.profile);
  const auto& told = machine.prompt.messages;
  ASSERT_GE(told.size(), 2u);   // the load's own message about the broken file comes first
  EXPECT_EQ(told[told.size() - 2].text, "Unable to open the specified file.\nPlease try another file name.");
  EXPECT_EQ(told.back().text, "Invalid test profile name.\nPlease try another file name.");
  EXPECT_EQ(told.back().caption, "File Message");

  // A profile whose data folder is missing: the folder is offered after the load.
  station.document()->dataFolder = (root.path() / "not-yet").string();
  const std::string second = (root.path() / "second.qcp").string();
  ASSERT_TRUE(station.document()->SaveProfileFile(second));
  machine.prompt.answers = {platform::Answer::Yes};
  ASSERT_TRUE(station.OpenTestFile(second, false));
  EXPECT_EQ(machine.prompt.messages.back().caption, "Notice");
  EXPECT_TRUE(std::filesystem::is_directory(root.path() / "not-yet"));
  EXPECT_EQ(events.seen.rfind("opened;running;stopped;", 0), 0u) << events.seen;
  EXPECT_TRUE(events.seen.ends_with("stopped;closing;opened;")) << events.seen;
  events.seen.clear();

  station.StartFromBeginning();
  EXPECT_TRUE(station.IsRunning());
  EXPECT_FALSE(station.MayClose());
  station.ControllerSelectionChanged();   // stops the run, then replaces the driver
  EXPECT_FALSE(station.IsRunning());
  EXPECT_EQ(station.document()->stopCode, chamber::stopcode::kTestParametersChanged);
  EXPECT_EQ(events.seen.rfind("running;stopped;", 0), 0u) << events.seen;
  EXPECT_TRUE(events.seen.ends_with("stopped;driver;")) << events.seen;
  ASSERT_NE(station.driver(), nullptr);

  // The new driver is served as the old one was.
  station.StartFromBeginning();
  for (int tick = 0; tick < 100; ++tick) {
    clock.Advance(station::MainCycle::kPeriod);
    station.Tick();
  }
  EXPECT_GT(station.document()->recordCount, 0);
  station.Stop();
  station.CloseTest();
  EXPECT_EQ(station.document(), nullptr);
  EXPECT_NE(events.seen.find("closing;"), std::string::npos);
  station.RemoveObserver(&events);
}

}  // namespace
}  // namespace kelvora::station
