/*
 * Checks how a chamber station takes orders from outside: text commands parsed from a control file
 * named in the settings, replies written to a status file, and start, stop and test choice driven
 * by digital input bits. The parser tests call ParseRemoteCommand and ManualRampOf directly. The
 * file tests write the control file through a StationFixture, advance the virtual clock with Tick
 * so the station polls it, and then read the reply from the status file in the data folder. The
 * input tests extend the file fixture, switch the input settings on and seat a FakeInputs whose
 * word is read on each tick.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "automation/RemoteCommand.h"
#include "automation/RemoteControl.h"
#include "automation/RemoteStatusReport.h"
#include "automation/StationFixture.h"
#include "chamber/ChamberDoc.h"
#include "chamber/RunEngine.h"
#include "platform/Log.h"

namespace kelvora::automation {
namespace {

// Each case pairs a line with its expected verb and path. A prefix such as "stop" also matches
// "stopped", "ru" is too short to mean run, and a leading space or an unknown word gives Invalid.
// A load path loses its trailing spaces and line end, while "loadX" is still Load but has no path.
TEST(RemoteCommand, IsRecognisedByItsFirstLettersWithoutRegardToCase) {
  struct Case {
    const char* line;
    RemoteVerb verb;
    const char* path;
  } cases[] = {
      {"STOP\n", RemoteVerb::Stop, ""},       {"stopped", RemoteVerb::Stop, ""},
      {"Run\r\n", RemoteVerb::Run, ""},       {"continue", RemoteVerb::Continue, ""},
      {"stat\n", RemoteVerb::Status, ""},     {"load /x/a.qcp  \n", RemoteVerb::Load, "/x/a.qcp"},
      {"load\n", RemoteVerb::Load, ""},       {"loadX", RemoteVerb::Load, ""},
      {"ru", RemoteVerb::Invalid, ""},        {"", RemoteVerb::Invalid, ""},
      {"start", RemoteVerb::Invalid, ""},     {" stop", RemoteVerb::Invalid, ""},
  };
  for (const Case& c : cases) {
    const RemoteCommand command = ParseRemoteCommand(c.line);
    EXPECT_EQ(command.verb, c.verb) << c.line;
    EXPECT_EQ(command.path, c.path) << c.line;
  }
}

// ManualRampOf turns the parsed target and rate into the ramp used. A missing or zero rate becomes
// 9999999, which is a step. A slower rate is raised to 1 for temperature and 0.1 for vibration,
// and a negative rate is taken by its size, so -0.5 gives 1. A target of 123456 is clamped to
// 9999.9. OFF gives -299.9 with a step rate, but for temperature only when it follows the verb
// with no space.
TEST(RemoteCommand, ManualTargetsAndRates) {
  struct Case {
    const char* line;
    char quantity;
    float target;
    double rate;
  } cases[] = {
      {"mant 50,2", 't', 50.0f, 2.0},
      {"MANT 50", 't', 50.0f, 9999999.0},       // no rate: a step
      {"mant 50,0", 't', 50.0f, 9999999.0},
      {"mant 50,0.5", 't', 50.0f, 1.0},         // slower than a unit a minute
      {"mant 50,-0.5", 't', 50.0f, 1.0},
      {"mantOFF,3", 't', -299.9f, 9999999.0},   // off only when the argument begins with it
      {"mant OFF", 't', 0.0f, 9999999.0},
      {"manh OFF", 'h', -299.9f, 9999999.0},    // anywhere for humidity and vibration
      {"manv 1.5,0", 'v', 1.5f, 9999999.0},
      {"manv 1.5,0.05", 'v', 1.5f, 0.1},
      {"mant 123456,2", 't', 9999.9f, 2.0},
  };
  for (const Case& c : cases) {
    const RemoteCommand command = ParseRemoteCommand(c.line);
    ASSERT_EQ(command.verb, RemoteVerb::Manual) << c.line;
    EXPECT_EQ(command.quantity, c.quantity) << c.line;
    const ManualRamp ramp = ManualRampOf(command.quantity, command.target, command.rate);
    EXPECT_FLOAT_EQ(ramp.target, c.target) << c.line;
    EXPECT_DOUBLE_EQ(ramp.rate, c.rate) << c.line;
  }
}

// Takes minutes and gives h:mm:ss. 90.5 minutes is 1 h 30 min 30 s and 0.25 is 15 s. Negative
// input gives zero, and hours do not wrap at 24, so 1500 minutes gives 25:00:00.
TEST(RemoteStatusReport, TimesInHoursMinutesAndSeconds) {
  EXPECT_EQ(HoursMinutesSeconds(90.5), "1:30:30");
  EXPECT_EQ(HoursMinutesSeconds(-3.0), "0:00:00");
  EXPECT_EQ(HoursMinutesSeconds(0.25), "0:00:15");
  EXPECT_EQ(HoursMinutesSeconds(1500.0), "25:00:00");
}

// Starts at kNoInputReading, which the station treats as a tick with no reading.
class FakeInputs final : public daq::DigitalInputSource {
 public:
  int InputWord() override { return word; }
  int word = daq::kNoInputReading;
};

// A station with the remote-control file configured and a test open.
class RemoteFileTest : public ::testing::Test {
 protected:
  // The setting must be written before Open first calls f.Station(), because the station reads its
  // settings when it is made. A 30 minute profile is saved so there is a test to open.
  void SetUp() override {
    control = (f.root.path() / "remote.txt").string();
    f.Ini().WriteString("System Parameters", "Remote Control File", control);
    profile = f.Profile("a.qcp", 30.0f);
  }

  station::ChamberStation& Open() {
    station::ChamberStation& s = f.Station();
    EXPECT_TRUE(s.OpenTestFile(profile, true));
    return s;
  }

  // Each write gets a later modification time, as a supervisor's writes would.
  void Write(const std::string& text) {
    test::WriteBytes(control, text);
    Touch();
  }
  // Each step moves the stamp one second later, so a new time alone, even with unchanged text,
  // counts as a new write.
  void Touch() {
    stamp += std::chrono::seconds(1);
    std::filesystem::last_write_time(control, stamp);
  }
  std::string Status() const { return test::ReadBytes(f.root.path() / "data" / kRemoteStatusFileName); }
  // The reply after its time stamp and tab, without the final line end.
  std::string Reply() const {
    // A good status is a time stamp, a tab, the reply and one CR LF. Anything else comes back
    // marked malformed, so the comparison fails and shows the whole text. The substring skips the
    // tab and drops the last two characters.
    const std::string s = Status();
    const auto tab = s.find('\t');
    if (tab == std::string::npos || s.size() < 2 || s.substr(s.size() - 2) != "\r\n") return "malformed: " + s;
    return s.substr(tab + 1, s.size() - tab - 3);
  }

  test::StationFixture f;
  std::string control;
  std::string profile;
  // Only its one-second steps matter, not its starting value.
  std::filesystem::file_time_type stamp = std::filesystem::file_time_type::clock::now();
};

TEST_F(RemoteFileTest, StopStopsTheRunningTestAndAnswersWithTheTimeStamp) {
  station::ChamberStation& s = Open();
  s.StartFromBeginning();
  f.Tick(3);
  ASSERT_TRUE(s.IsRunning());
  s.scheduleFlags().stepDone = true;
  Write("STOP\r\n");
  f.Tick();
  EXPECT_FALSE(s.IsRunning());
  EXPECT_EQ(s.document()->stopText, "Remote File Stop");
  EXPECT_EQ(s.document()->stopCode, 0x170D);
  // Stop also clears stepDone, which was set just before the write.
  EXPECT_FALSE(s.scheduleFlags().stepDone);
  // "Mon DD, YYYY HH:MM:SS\tTest stopped" and one CR LF, never CR CR LF.
  const std::string status = Status();
  // The stamp "Mon DD, YYYY HH:MM:SS" is 21 characters, so the reply's tab sits at offset 21.
  // Offsets 3 and 6 check the space after the month and the comma after the day.
  EXPECT_EQ(status.substr(21), "\tTest stopped\r\n");
  EXPECT_EQ(status.find("\r\r"), std::string::npos);
  EXPECT_EQ(status[3], ' ');
  EXPECT_EQ(status.substr(6, 2), ", ");
}

// A file already present when the station opens only sets the baseline time. After that, each
// later modification time is carried out once, so three more ticks on one write do nothing. An
// empty write changes the time but runs nothing. The status file is not written until a command
// runs.
TEST_F(RemoteFileTest, EachNewWriteIsCarriedOutOnceAndAnEmptyFileNever) {
  Write("run\n");   // already there at start-up: not carried out
  station::ChamberStation& s = Open();
  f.Tick(2);
  EXPECT_FALSE(s.IsRunning());
  EXPECT_FALSE(std::filesystem::exists(f.root.path() / "data" / kRemoteStatusFileName));

  Write("run\n");
  f.Tick();
  EXPECT_TRUE(s.IsRunning());
  EXPECT_EQ(s.document()->stopText, "Remote File Start");
  Write("stop\n");
  f.Tick(3);   // the same write is not carried out again
  EXPECT_FALSE(s.IsRunning());
  s.StartFromBeginning();
  f.Tick(2);
  EXPECT_TRUE(s.IsRunning());

  Touch();     // the same text with a new time counts
  f.Tick();
  EXPECT_FALSE(s.IsRunning());

  s.StartFromBeginning();
  Write("");   // an empty file does not
  f.Tick();
  EXPECT_TRUE(s.IsRunning());
}

// A run command on a running test answers as though it had started, but it neither restarts the
// test nor changes stopText.
TEST_F(RemoteFileTest, RunWhileRunningOnlyAnswers) {
  station::ChamberStation& s = Open();
  s.StartFromBeginning();
  f.Tick(2);
  const std::string before = s.document()->stopText;
  Write("run\n");
  f.Tick();
  EXPECT_EQ(Reply(), "Test started");
  EXPECT_TRUE(s.IsRunning());
  EXPECT_EQ(s.document()->stopText, before);
}

// A cont command with the schedule at row 2 starts the run, sets the schedule back to row 0 and
// clears stepDone. It resumes from the engine's last run time, so 600 s gives 10 elapsed minutes.
TEST_F(RemoteFileTest, AFileStartEndsTheScheduleAndContinueGoesOnFromTheLastRunTime) {
  station::ChamberStation& s = Open();
  s.scheduleFlags().SetRow(2);
  s.scheduleFlags().stepDone = true;
  s.engine()->SetLastRunSeconds(600);
  Write("cont\n");
  f.Tick();
  EXPECT_TRUE(s.IsRunning());
  EXPECT_EQ(s.scheduleFlags().currentRow, 0);
  EXPECT_FALSE(s.scheduleFlags().stepDone);
  EXPECT_NEAR(s.document()->elapsedMinutes, 10.0f, 0.2f);
}

// The cases run in order, so the first load makes b.qcp the open test, and every later case leaves
// it open. Missing files, a file that is not a chamber test and a bare load all answer File not
// found. An unknown word is refused, while "manx 5" gets an empty reply.
TEST_F(RemoteFileTest, LoadOpensOnlyChamberTestsAndUnknownCommandsAreRefused) {
  station::ChamberStation& s = Open();
  const std::string other = f.Profile("b.qcp", 5.0f);
  test::WriteBytes(f.root.path() / "notes.txt", "stop\n");
  struct Case {
    std::string line;
    std::string reply;
  } cases[] = {
      {"load " + other + "  \r\n", "Loaded " + other},
      {"load " + (f.root.path() / "missing.qcp").string(), "File not found"},
      {"load " + (f.root.path() / "notes.txt").string(), "File not found"},
      {"load", "File not found"},
      {"hello", "Invalid command"},
      {"manx 5", ""},
  };
  for (const Case& c : cases) {
    Write(c.line);
    f.Tick();
    EXPECT_EQ(Reply(), c.reply) << c.line;
    EXPECT_EQ(s.document()->profilePath, other) << c.line;   // a failed load keeps the open test
  }
  EXPECT_TRUE(f.prompt.messages.empty());   // quiet: no message box for a remote load
}

TEST_F(RemoteFileTest, StatReportsTheRun) {
  station::ChamberStation& s = Open();
  s.document()->elapsedMinutes = 90.5f;
  s.document()->totalMinutes = 100.0;
  s.document()->stopText = "Running Test";
  Write("stat\n");
  f.Tick();
  const std::string reply = Reply();
  // The stat reply is stopText followed by tab-separated name and value lines joined by CR LF.
  // Remaining time is total minus elapsed: 100 - 90.5 = 9.5 minutes, shown as 0:09:30.
  EXPECT_EQ(reply.rfind("Running Test\r\nData directory\t", 0), 0u) << reply;
  EXPECT_NE(reply.find("\r\nElapsed Time\t1:30:30\r\nRemaining Time\t0:09:30\r\nProfile Segment\t"),
            std::string::npos)
      << reply;
  EXPECT_NE(reply.find("\r\nTemperature Setpoint\t"), std::string::npos);
}

// With the temperature setpoint at 20 and sample 0 current, "mant 50,2" rewrites the demand curve
// from now on. The curve is 20 + 2t until t = 15 minutes, where it reaches 50, and then holds 50.
// The engine's own setpoint stays at 20, since only the curve is changed.
TEST_F(RemoteFileTest, ManualTemperatureRewritesTheDemandToRampToItsTarget) {
  station::ChamberStation& s = Open();
  chamber::RunEngine& engine = *s.engine();
  chamber::CChamberDoc& doc = *s.document();
  doc.currentSample = 0;
  engine.SetCurrentSetPoints(20.0f, -299.9f, -299.9f);
  Write("mant 50,2\n");
  f.Tick();
  EXPECT_EQ(Reply(), "");
  const chamber::DemandCurve& d = doc.demand;
  ASSERT_GT(d.count, 10);
  int checked = 0;
  for (int i = 0; i < d.count; ++i) {
    const double t = d.time[i] - d.time[0];
    const double expected = t >= 15.0 ? 50.0 : 20.0 + 2.0 * t;
    EXPECT_NEAR(d.temperature[i], expected, 1e-3) << "at " << t << " minutes";
    ++checked;
  }
  EXPECT_GE(d.time[d.count - 1] - d.time[0], 15.0f);   // long enough to arrive
  EXPECT_FLOAT_EQ(d.temperature[d.count - 1], 50.0f);
  EXPECT_FLOAT_EQ(engine.currentTempSP(), 20.0f);
  EXPECT_GT(checked, 0);

  Write("manv 1.5,0\n");
  f.Tick();
  EXPECT_FLOAT_EQ(d.vibration[1], 1.5f);   // a step: there from the next sample on
  Write("manh OFF\n");
  f.Tick();
  EXPECT_FLOAT_EQ(d.humidity[d.count - 1], -299.9f);
  // Unlike temperature, an event word reaches the engine at once as well as the curve's last
  // sample.
  Write("mana 5\n");
  f.Tick();
  EXPECT_EQ(d.events[d.count - 1], 5);
  EXPECT_EQ(engine.currentEvents(), 5);
}

// The station must check what kind of file is at the control path before reading it. Over five
// ticks the refusal is logged exactly once, not on every tick, and no run starts.
TEST_F(RemoteFileTest, AFifoInPlaceOfTheFileIsIgnoredNotWaitedOn) {
  station::ChamberStation& s = Open();
  ASSERT_EQ(::mkfifo(control.c_str(), 0600), 0);
  std::vector<std::string> logged;
  const auto old = platform::SetLogSink([&](platform::LogLevel, std::string_view text) { logged.emplace_back(text); });
  f.Tick(5);   // would hang here if the FIFO were opened for a blocking read
  platform::SetLogSink(old);
  EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                          [](const std::string& t) { return t.find("not a regular file") != std::string::npos; }),
            1);
  EXPECT_FALSE(s.IsRunning());
}

// The digital inputs, read through a fake word.
class RemoteInputTest : public RemoteFileTest {
 protected:
  // Bit 0 is compared with EStop Active, so with 1 a set bit 0 means no emergency. Bit 1 becomes
  // the start-stop input.
  void SetUp() override {
    RemoteFileTest::SetUp();
    f.Ini().WriteInt("System Parameters", "Remote Input", 1);
    f.Ini().WriteInt("System Parameters", "EStop Active", 1);
    f.Ini().WriteInt("System Parameters", "Remote Start Stop Active", 1);
  }
  // The fake is seated after the test is opened, and from then on every tick reads inputs.word.
  station::ChamberStation& OpenWithInputs() {
    station::ChamberStation& s = Open();
    station::StationSeats seats;
    seats.digitalInputs = &inputs;
    s.SetSeats(seats);
    return s;
  }
  FakeInputs inputs;
};

// Bit 0 stays at 1 to match EStop Active. Only a change in bit 1 acts: a rise starts and a fall
// stops. A tick with no reading keeps the last word, so the later fall is still measured against
// 0b11.
TEST_F(RemoteInputTest, StartAndStopFollowTheEdgesOfTheStartStopInput) {
  station::ChamberStation& s = OpenWithInputs();
  inputs.word = 0b11;   // run level already there: a steady level does nothing
  f.Tick(3);
  EXPECT_FALSE(s.IsRunning());
  inputs.word = 0b01;
  f.Tick();
  EXPECT_FALSE(s.IsRunning());
  inputs.word = 0b11;   // rising edge
  f.Tick();
  EXPECT_TRUE(s.IsRunning());
  EXPECT_EQ(s.document()->stopCode, 0x170A);
  inputs.word = daq::kNoInputReading;   // no reading: ignored, the previous word kept
  f.Tick(2);
  inputs.word = 0b01;   // falling edge
  f.Tick();
  EXPECT_FALSE(s.IsRunning());
  EXPECT_EQ(s.document()->stopText, "Remote Input Stop");
}

// With EStop Active 0, a set bit 0 is the emergency level. Every tick while it holds stops any
// run, so a restart lasts only until the next tick.
TEST_F(RemoteInputTest, TheEmergencyInputStopsOnEveryTickWhileItHolds) {
  f.Ini().WriteInt("System Parameters", "EStop Active", 0);
  station::ChamberStation& s = OpenWithInputs();
  inputs.word = 0b00;
  f.Tick();
  s.StartFromBeginning();
  f.Tick();
  ASSERT_TRUE(s.IsRunning());
  inputs.word = 0b01;   // bit 0 differs from "EStop Active" 0
  f.Tick();
  EXPECT_FALSE(s.IsRunning());
  EXPECT_EQ(s.document()->stopText, "Emergency Stop");
  s.StartFromBeginning();   // started again while it holds: stopped on the next tick
  EXPECT_TRUE(s.IsRunning());
  f.Tick();
  EXPECT_FALSE(s.IsRunning());
  EXPECT_EQ(s.document()->stopCode, 0x273F);
}

// With test selection on, the bits from bit 2 upward give a test number, with bit 2 worth 1, bit 3
// worth 2 and bit 4 worth 4. So 0b010101 is 1 + 4 = 5 and 0b001001 is 2. On a start edge, the path
// stored under that number in Remote Tests is opened before the run begins.
TEST_F(RemoteInputTest, ARemoteStartOpensTheSelectedTestFirst) {
  f.Ini().WriteInt("System Parameters", "Remote Test Selection", 1);
  f.Ini().WriteInt("System Parameters", "Remote Select Active", 1);
  const std::string five = f.Profile("five.qcp", 10.0f);
  f.Ini().WriteString("Remote Tests", "5", five);
  station::ChamberStation& s = OpenWithInputs();
  inputs.word = 0b010101;   // test 5 (bits 2 and 4), stopped
  f.Tick();
  inputs.word = 0b010111;   // start
  f.Tick();
  EXPECT_TRUE(s.IsRunning());
  EXPECT_EQ(s.document()->profilePath, five);
  EXPECT_EQ(s.document()->stopText, "Remote Input Start");
  f.Tick(3);   // the reload is not taken as a change of the inputs
  EXPECT_TRUE(s.IsRunning());

  inputs.word = 0b001001;   // stop, then start test 2, which has no path
  f.Tick();
  inputs.word = 0b001011;
  f.Tick();
  EXPECT_FALSE(s.IsRunning());
  EXPECT_EQ(s.document()->stopText, "Invalid Remote Test");
  EXPECT_EQ(s.document()->profilePath, five);
  EXPECT_FALSE(f.prompt.messages.empty());   // not quiet: the operator hears why
}

}  // namespace
}  // namespace kelvora::automation
