// A chamber test whose segments name vibration tests, run on the simulated chamber with
// the link seated in the station: the right tests start and stop at the right times.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "automation/FakeOscivane.h"
#include "automation/OscivaneLink.h"
#include "chamber/ChamberConstants.h"
#include "chamber/ChamberDoc.h"
#include "platform/Clock.h"
#include "platform/Dispatcher.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "station/ChamberStation.h"
#include "station/MainCycle.h"
#include "support/TempFolder.h"

namespace kelvora::automation {
namespace {

using testing::FakeConnector;
using testing::FakeOscivaneState;

// One profile segment: its length in minutes, its kind, and the vibration test it names, if any.
struct Step {
  float minutes;
  int kind;
  const char* test;
};

// Writes a profile of the steps (every step at 25 degrees) and returns its path.
std::string WriteProfile(const std::filesystem::path& root, const std::vector<Step>& steps) {
  chamber::ChamberDocContext context;
  context.folders.data = root.string() + "/";
  chamber::CChamberDoc doc(context);
  // The steps must fit the document's fixed point arrays.
  doc.pointCount = static_cast<int>(steps.size());
  for (int k = 0; k < doc.pointCount; ++k) {
    doc.time[k] = steps[k].minutes;
    doc.kind[k] = steps[k].kind;
    doc.temperature[k] = 25;
    // snprintf truncates the name to the field and always terminates it.
    std::snprintf(doc.vibTestName[k].data(), doc.vibTestName[k].size(), "%s", steps[k].test);
  }
  doc.dataFolder = (root / "out").string();
  const std::string path = (root / "vib.qcp").string();
  // EXPECT rather than ASSERT, so the path is returned even when saving fails and OpenTestFile
  // then reports it.
  EXPECT_TRUE(doc.SaveProfileFile(path));
  return path;
}

struct RunFixture {
  // A virtual clock from a fixed start, advanced only by Run.
  explicit RunFixture(int vendor) : connector(oscivane), clock(platform::Clock::WallTime{} + std::chrono::hours(480000)) {
    std::filesystem::create_directories(root.path() / "out");
    // Written before ChamberStation is constructed.
    platform::IniFile(root.path() / "chamber.ini").WriteInt("Communication", "Controller Type", 3);
    station::StationContext c;
    c.folders.data = root.path().string() + "/";
    c.folders.program = c.folders.data;
    c.settings.vendor = vendor;
    c.prompt = &prompt;
    c.clock = &clock;
    c.dispatcher = &queue;
    c.lockStep = true;
    station = std::make_unique<station::ChamberStation>(c);
    OscivaneLinkContext l;
    l.vendor = vendor;
    l.prompt = &prompt;
    l.connector = &connector;
    // Routes the link's readings into the station's own document, the one whose records are
    // checked later.
    l.document = [this] { return station->document(); };
    link = std::make_unique<OscivaneLink>(std::move(l));
    station::StationSeats seats;
    // Once seated, the station drives the link from its profile segments.
    seats.vibrationLink = link.get();
    station->SetSeats(seats);
  }

  // Runs the profile to its end; the Run and Stop calls with the minute each came at.
  std::vector<std::string> Run(const std::vector<Step>& steps) {
    EXPECT_TRUE(station->OpenTestFile(WriteProfile(root.path(), steps), true));
    station->StartFromBeginning();
    std::vector<std::string> seen;
    // The tick cap ends the loop even if the profile never stops. The clock is advanced one cycle
    // before each Tick.
    for (int tick = 0; tick < 20000 && station->IsRunning(); ++tick) {
      clock.Advance(station::MainCycle::kPeriod);
      // Only calls made during this tick are stamped with its minute.
      const std::size_t before = oscivane.calls.size();
      station->Tick();
      for (std::size_t i = before; i < oscivane.calls.size(); ++i) {
        const std::string& call = oscivane.calls[i];
        // rfind with position 0 is a prefix test for "RunTest".
        if (call.rfind("RunTest", 0) == 0 || call == "StopTest") {
          // The 0.05 slack rounds an elapsed time lagging just under a whole minute up to that
          // minute.
          seen.push_back(std::to_string(static_cast<int>(station->document()->elapsedMinutes + 0.05f)) + " " + call);
        }
      }
    }
    EXPECT_FALSE(station->IsRunning());
    return seen;
  }

  test::TempFolder root;
  FakeOscivaneState oscivane;
  FakeConnector connector;
  platform::RecordingPrompt prompt;
  platform::VirtualClock clock;
  platform::QueueDispatcher queue;
  std::unique_ptr<station::ChamberStation> station;
  std::unique_ptr<OscivaneLink> link;
};

// The expected starts are a at minute 1, b at 3, b again at 5, a stop at 6 and c at 7. Ending the
// profile at 8 while c runs also sends StopTest.
const std::vector<Step> kSteps = {
    {0, chamber::kNorm, ""},
    {1, chamber::kNorm, ""},
    {0, chamber::kStartVib, "/v/a.qsp"},
    {2, chamber::kNorm, ""},
    {0, chamber::kStartVib, "/v/b.qrp"},
    {2, chamber::kNorm, ""},
    {0, chamber::kStartVib, "/v/b.qrp"},   // the same test again: it keeps running
    {1, chamber::kNorm, ""},
    {0, chamber::kStopVib, ""},
    {1, chamber::kNorm, ""},
    {0, chamber::kStartVib, "/v/c.qkp"},
    {1, chamber::kNorm, ""},
};

TEST(OscivaneRun, SegmentsStartChangeAndStopTheVibrationTests) {
  RunFixture f(3);
  // Only the first two channels are nonzero; they should show up in the recorded readings.
  f.oscivane.channels = {2.5f, 0.75f};
  f.link->Connect();
  const auto calls = f.Run(kSteps);
  EXPECT_EQ(calls, (std::vector<std::string>{"1 RunTest /v/a.qsp", "3 RunTest /v/b.qrp", "5 RunTest /v/b.qrp",
                                             "6 StopTest", "7 RunTest /v/c.qkp", "8 StopTest"}));
  EXPECT_TRUE(f.prompt.notices.empty());
  // Its readings were recorded.
  const chamber::CChamberDoc& doc = *f.station->document();
  ASSERT_GT(doc.recordCount, 100);
  // Recorded readings at the end and midway both carry the fake's values, so they were copied on
  // every tick.
  EXPECT_EQ(doc.recordVibRms[0][doc.recordCount - 1], 2.5f);
  EXPECT_EQ(doc.recordVibRms[1][doc.recordCount / 2], 0.75f);
}

TEST(OscivaneRun, WithoutTheApplicationTheTestGoesOnWithItsNotices) {
  RunFixture f(4);
  // Both interfaces refused: every vibration segment, including the stop at the profile's end,
  // becomes a notice, yet the timed test still finishes.
  f.oscivane.refuseControl = f.oscivane.refuseData = HResultOf(0x80040154);
  f.link->Connect();
  EXPECT_TRUE(f.Run(kSteps).empty());
  EXPECT_EQ(f.station->document()->stopText, "End of Timed Test");
  EXPECT_EQ(f.prompt.notices, (std::vector<std::string>{
                                  "Oscivane not running: Cannot Start /v/a.qsp",
                                  "Oscivane not running: Cannot Start /v/b.qrp",
                                  "Oscivane not running: Cannot Start /v/b.qrp",
                                  "Oscivane not running: Cannot Stop Test",
                                  "Oscivane not running: Cannot Start /v/c.qkp",
                                  "Oscivane not running: Cannot Stop Test",
                              }));
}

TEST(OscivaneRun, OtherEditionsIgnoreTheVibrationSegments) {
  // Vendor 1 makes the link ignore the segments entirely: no calls at all.
  RunFixture f(1);
  f.link->Connect();
  EXPECT_TRUE(f.Run(kSteps).empty());
  EXPECT_TRUE(f.oscivane.calls.empty());
}

}  // namespace
}  // namespace kelvora::automation
