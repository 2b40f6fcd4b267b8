// CWatlowF4 against the libmodbus F4 peer over a pseudo-terminal: the poll sequence,
// set-point rounding and limits, the forced poll, events, control mode and cascade,
// the PID table, and a controller that is absent or a worker that is stopping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "WatlowRig.h"
#include "controllers/WatlowF4.h"
#include "controllers/modbus/ModbusClient.h"
#include "platform/IniFile.h"

namespace kelvora::test {
namespace {

using controllers::CWatlowF4;
using controllers::watlow::Loop;
using Request = WatlowPeer::Request;
using Write = WatlowPeer::Write;

// Modbus function codes: 3 reads holding registers and 6 writes a single register.
constexpr int kRead = 3;
constexpr int kWrite = 6;

// Requests of a poll that writes nothing, in order.
const std::vector<Request> kSteadyPoll = {
    {1, kRead, 100, 12}, {1, kRead, 300, 20}, {1, kRead, 1922, 1},
    {1, kRead, 2000, 31}, {1, kRead, 2040, 31}, {1, kRead, 102, 5},
};

class WatlowF4Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.peer.ok()) << rig.peer.error();
    // Built with a vibration second loop, which the capabilities test shows gives two temperature
    // channels, vibration and cascade.
    driver = rig.Make<CWatlowF4>(1, Loop::Vibration);
  }
  // Runs the first poll and forgets its traffic.
  void FirstPoll() {
    // The errorCount check stops a test whose first poll already failed, and clearing the log
    // leaves each test only its own traffic.
    driver->Poll();
    ASSERT_EQ(driver->errorCount, 0);
    rig.peer.ClearLog();
  }

  // Cascade Min 50 is written to register 1926 as -50, and Cascade Max 120 to 1927 as it stands.
  WatlowRig rig{"[Watlow]\nCascade Min=50\nCascade Max=120\n"};
  std::unique_ptr<CWatlowF4> driver;
};

TEST_F(WatlowF4Test, FirstPollReadsEverythingAlignsRequestsAndReadsTheLimits) {
  // Event registers sit at 2000 + 10 × bit, so 2000 and 2050 give bits 0 and 5, events 0x21;
  // register 102 becomes alarmWord1.
  rig.peer.Set(1, 2000, 1);
  rig.peer.Set(1, 2050, 1);
  rig.peer.Set(1, 102, 4);
  driver->tempSPRequest = 99;  // whatever the run engine held: the controller's value wins
  driver->eventsRequest = 0xFF;
  driver->Poll();

  // The first poll adds the mode write 1925 = 2 with both cascade limits, four one-off writes to
  // 901, 606, 616 and 626, and the 22-register read from 602 that brings the limits.
  const std::vector<Request> expected = {
      {1, kRead, 100, 12}, {1, kRead, 300, 20}, {1, kRead, 1922, 1}, {1, kRead, 2000, 31},
      {1, kRead, 2040, 31}, {1, kWrite, 1925, 1}, {1, kWrite, 1926, 1}, {1, kWrite, 1927, 1},
      {1, kRead, 102, 5}, {1, kWrite, 901, 1}, {1, kWrite, 606, 1}, {1, kWrite, 616, 1},
      {1, kWrite, 626, 1}, {1, kRead, 602, 22},
  };
  EXPECT_EQ(rig.peer.Requests(), expected);
  EXPECT_EQ(rig.peer.Writes(), (std::vector<Write>{{1, 1925, 2}, {1, 1926, -50}, {1, 1927, 120}, {1, 901, 1},
                                                   {1, 606, 1}, {1, 616, 1}, {1, 626, 1}}));
  EXPECT_EQ(driver->errorCount, 0);
  EXPECT_EQ(driver->controllerKind, 2);
  EXPECT_FLOAT_EQ(driver->tempPV[0], 22.5f);
  EXPECT_FLOAT_EQ(driver->tempPV[1], 23.0f);
  EXPECT_FLOAT_EQ(driver->tempOutput[0], 25.0f);
  EXPECT_FLOAT_EQ(driver->tempOutput[1], 25.0f);
  EXPECT_FLOAT_EQ(driver->vibrationPV, 45.0f);
  EXPECT_FLOAT_EQ(driver->vibrationOutput, 12.34f);
  EXPECT_FLOAT_EQ(driver->humidityPV, 0.0f);
  EXPECT_FLOAT_EQ(driver->tempSP[0], 23.0f);
  EXPECT_FLOAT_EQ(driver->tempSP[1], 23.0f) << "the air set point the cascade derives";
  EXPECT_FLOAT_EQ(driver->tempSPRequest, 23.0f);
  EXPECT_FLOAT_EQ(driver->vibrationSPRequest, 45.0f);
  EXPECT_EQ(driver->events, 0x21);
  EXPECT_EQ(driver->alarmWord1, 4);
  EXPECT_EQ(driver->tempOff[0], 0);

  EXPECT_EQ(driver->events, 0x21) << "no event written on the first poll";

  rig.peer.ClearLog();
  // A request equal to the events read leaves the poll with reads only.
  driver->eventsRequest = 0x21;
  driver->Poll();
  EXPECT_EQ(rig.peer.Requests(), kSteadyPoll) << "nothing is written while nothing changes";
}

TEST_F(WatlowF4Test, CapabilitiesFollowTheSecondLoopAndTheCascadeSetting) {
  EXPECT_EQ(driver->tempChannels, 2);
  EXPECT_EQ(driver->hasVibration, 1);
  EXPECT_EQ(driver->hasHumidity, 0);
  EXPECT_EQ(driver->eventCount, 8);
  EXPECT_EQ(driver->hasCascade, 1);
  auto humidity = rig.Make<CWatlowF4>(0, Loop::Humidity);
  EXPECT_EQ(humidity->hasVibration, 0);
  EXPECT_EQ(humidity->hasHumidity, 1);
  EXPECT_EQ(humidity->hasCascade, 0);
  humidity->Poll();
  EXPECT_FLOAT_EQ(humidity->humidityPV, 45.0f);
  EXPECT_FLOAT_EQ(humidity->humidityOutput, 12.34f);
  EXPECT_FLOAT_EQ(humidity->vibrationPV, 0.0f);
}

struct SetPointCase {
  float wanted;
  std::int16_t written;
};

TEST_F(WatlowF4Test, SetPointsAreRoundedAndHeldInsideTheRange) {
  FirstPoll();
  // Set points are written in tenths, rounded half away from zero: 12.35 gives 124, -12.35 gives
  // -124 and 0.04 gives 0.
  const SetPointCase cases[] = {
      {-12.34f, -123}, {12.34f, 123}, {12.35f, 124}, {-12.35f, -124}, {0.04f, 0},
      {-100.0f, -701},  // below the range: the lowest set point (range low 622 less one)
      {250.0f, 1800},   // above the range: the range high
  };
  for (const SetPointCase& c : cases) {
    rig.peer.ClearLog();
    driver->tempSPRequest = c.wanted;
    driver->Poll();
    EXPECT_EQ(WritesTo(rig.peer.Writes(), 300), (std::vector<Write>{{1, 300, c.written}})) << c.wanted;
  }
  EXPECT_EQ(driver->errorCount, 0);
}

// A request within 0.05 of the held value is not written, except on poll 51 (the first poll
// counting as poll 1), when both set points are written anyway.
TEST_F(WatlowF4Test, MatchingSetPointsAreWrittenOnlyOnEvery51stPoll) {
  // The first poll was poll 1 of the count.
  FirstPoll();
  driver->tempSPRequest = 23.04f;   // within 0.05 of the held 23.0
  driver->vibrationSPRequest = 45.0f;
  for (int poll = 2; poll <= 52; ++poll) {
    rig.peer.ClearLog();
    driver->Poll();
    const auto writes = rig.peer.Writes();
    if (poll == 51) {
      EXPECT_EQ(writes, (std::vector<Write>{{1, 300, 230}, {1, 319, 450}})) << "forced poll";
    } else {
      EXPECT_TRUE(writes.empty()) << "poll " << poll;
    }
  }
  rig.peer.ClearLog();
  // 23.06 is more than 0.05 from the held value, so it is written at once as 231.
  driver->tempSPRequest = 23.06f;
  driver->Poll();
  EXPECT_EQ(rig.peer.Writes(), (std::vector<Write>{{1, 300, 231}}));
}

TEST_F(WatlowF4Test, OffRequestWritesTheLowestSetPoint) {
  FirstPoll();
  // An off request writes each loop's lowest set point, -70.1 for temperature and -0.1 for the
  // second loop, then clears the off request and sets the set-point request to that value.
  driver->tempOffRequest[0] = 1;
  driver->vibrationOffRequest = 1;
  driver->Poll();
  EXPECT_EQ(rig.peer.Writes(), (std::vector<Write>{{1, 300, -701}, {1, 319, -1}}));
  EXPECT_EQ(driver->tempOffRequest[0], 0);
  EXPECT_EQ(driver->vibrationOffRequest, 0);
  EXPECT_FLOAT_EQ(driver->tempSPRequest, -70.1f);
  EXPECT_FLOAT_EQ(driver->vibrationSPRequest, -0.1f);
  EXPECT_EQ(driver->tempOff[0], 1);
  EXPECT_EQ(driver->vibrationOff, 1);
  // humidityOff is 1 in this build, which has no humidity loop.
  EXPECT_EQ(driver->humidityOff, 1);
}

TEST_F(WatlowF4Test, SecondLoopIsRaisedToItsMinimumButNotCapped) {
  FirstPoll();
  // The second loop is raised to its minimum of -0.1, written as -1, while 150 goes out as 1500
  // with no upper limit.
  driver->vibrationSPRequest = -5.0f;
  driver->Poll();
  EXPECT_EQ(WritesTo(rig.peer.Writes(), 319), (std::vector<Write>{{1, 319, -1}}));
  rig.peer.ClearLog();
  driver->vibrationSPRequest = 150.0f;
  driver->Poll();
  EXPECT_EQ(WritesTo(rig.peer.Writes(), 319), (std::vector<Write>{{1, 319, 1500}}));
}

TEST_F(WatlowF4Test, EventChangesWriteOnlyTheBitsThatDiffer) {
  // Registers 2000 and 2020 give bits 0 and 2, events 0x05.
  rig.peer.Set(1, 2000, 1);
  rig.peer.Set(1, 2020, 1);
  FirstPoll();
  ASSERT_EQ(driver->events, 0x05);
  // From 0x05 to 0x06 only bits 0 and 1 differ, so 2000 is written 0 and 2010 written 1, while bit
  // 2 is left alone.
  driver->eventsRequest = 0x06;
  driver->Poll();
  EXPECT_EQ(rig.peer.Writes(), (std::vector<Write>{{1, 2000, 0}, {1, 2010, 1}}));
  EXPECT_EQ(driver->events, 0x06) << "read back from the controller";

  rig.peer.ClearLog();
  // A clear writes all eight event registers to 0, whatever their state, and resets both the clear
  // request and eventsRequest.
  driver->clearEventsRequest = 1;
  driver->Poll();
  std::vector<Write> cleared;
  for (int k = 0; k < 8; ++k) cleared.push_back({1, 2000 + 10 * k, 0});
  EXPECT_EQ(rig.peer.Writes(), cleared);
  EXPECT_EQ(driver->clearEventsRequest, 0);
  EXPECT_EQ(driver->eventsRequest, 0);
  EXPECT_EQ(driver->events, 0);
}

TEST_F(WatlowF4Test, ControlModeAndCascadeLimits) {
  FirstPoll();
  // Mode 1 writes 1925 = 0 and no limits; on the next poll tempSP[0] reads 0 while tempSP[1] keeps
  // 23.
  driver->controlModeRequest = 1;
  driver->Poll();
  EXPECT_EQ(rig.peer.Writes(), (std::vector<Write>{{1, 1925, 0}})) << "air control: no cascade limits";
  EXPECT_EQ(driver->controlMode, 1);
  driver->Poll();
  EXPECT_FLOAT_EQ(driver->tempSP[0], 0.0f);
  EXPECT_FLOAT_EQ(driver->tempSP[1], 23.0f);

  rig.peer.ClearLog();
  // The ini is changed on disk during the run, and the next switch to mode 0 writes the new -70 to
  // 1926.
  platform::IniFile(rig.folder.ini()).WriteString("Watlow", "Cascade Min", "-70");
  driver->controlModeRequest = 0;
  driver->Poll();
  EXPECT_EQ(rig.peer.Writes(), (std::vector<Write>{{1, 1925, 2}, {1, 1926, -70}, {1, 1927, 120}}))
      << "a negative Cascade Min stays negative";

  rig.peer.ClearLog();
  // With useDeviationCascade at 0, mode 0 writes 1925 = 1 instead of 2 and sends no limits.
  driver->useDeviationCascade = 0;
  driver->controlModeRequest = 1;
  driver->Poll();
  driver->controlModeRequest = 0;
  driver->Poll();
  EXPECT_EQ(WritesTo(rig.peer.Writes(), 1925), (std::vector<Write>{{1, 1925, 0}, {1, 1925, 1}}));
  EXPECT_TRUE(WritesTo(rig.peer.Writes(), 1926).empty()) << "no cascade limits without cascade";
}

TEST_F(WatlowF4Test, CascadeLimitsDefaultTo100) {
  // Without a Watlow section each limit is 100, the minimum written negated.
  WatlowRig plain;
  auto f4 = plain.Make<CWatlowF4>(1, Loop::Vibration);
  f4->Poll();
  EXPECT_EQ(WritesTo(plain.peer.Writes(), 1926), (std::vector<Write>{{1, 1926, -100}}));
  EXPECT_EQ(WritesTo(plain.peer.Writes(), 1927), (std::vector<Write>{{1, 1927, 100}}));
}

TEST_F(WatlowF4Test, PidTableReadWriteAndApply) {
  for (int reg : {2600, 2650, 500, 550, 2500}) {
    rig.peer.Set(1, reg, static_cast<std::int16_t>(reg / 10 + 1));  // P, tenths
    rig.peer.Set(1, reg + 2, 1234);                                   // I, hundredths
    rig.peer.Set(1, reg + 4, -5);                                     // D
  }
  // The cascade limits are read in tenths with their sign: -50 gives -5.0 and 75 gives 7.5.
  rig.peer.Set(1, 1926, -50);
  rig.peer.Set(1, 1927, 75);
  driver->ReadPid();
  EXPECT_EQ(driver->errorCount, 0);
  const float p[] = {26.1f, 26.6f, 5.1f, 5.6f, 25.1f};
  for (int s = 0; s < 5; ++s) {
    EXPECT_FLOAT_EQ(driver->pidP[s], p[s]) << s;
    EXPECT_FLOAT_EQ(driver->pidI[s], 12.34f) << s;
    EXPECT_FLOAT_EQ(driver->pidD[s], -0.05f) << s;
  }
  EXPECT_FLOAT_EQ(driver->cascadeLow, -5.0f);
  EXPECT_FLOAT_EQ(driver->cascadeHigh, 7.5f);

  rig.peer.ClearLog();
  // All seven entries are set, but only five sets are written below.
  for (int s = 0; s < 7; ++s) {
    driver->pidP[s] = 12.34f;   // rounded: 123
    driver->pidI[s] = 0.126f;   // rounded: 13
    driver->pidD[s] = 1.2f;     // 120
  }
  driver->pidP[4] = 12.36f;     // the active set is truncated: 123
  driver->pidI[4] = 0.129f;     // 12
  driver->cascadeLow = 5.0f;
  driver->cascadeHigh = 8.0f;
  const auto sleptBefore = rig.clock.Slept();
  driver->WritePid();
  // Sets 0 to 3 go out rounded, then the cascade limits (5.0 as -50, 8.0 as 80), then the active
  // set at 2500 truncated, and last a 0 to register 25.
  std::vector<Write> expected;
  for (int base : {2600, 2650, 500, 550}) {
    expected.insert(expected.end(), {{1, base, 123}, {1, base + 2, 13}, {1, base + 4, 120}});
  }
  expected.insert(expected.end(), {{1, 1926, -50}, {1, 1927, 80}, {1, 2500, 123}, {1, 2502, 12}, {1, 2504, 120},
                                   {1, 25, 0}});
  EXPECT_EQ(rig.peer.Writes(), expected);
  const platform::IniFile ini(rig.folder.ini());
  // The limits are saved to the ini in the same tenths, the minimum without its sign.
  EXPECT_EQ(ini.GetString("Watlow", "Cascade Min", ""), "50");
  EXPECT_EQ(ini.GetString("Watlow", "Cascade Max", ""), "80");
  const auto waited = rig.clock.Slept() - sleptBefore;
  // Eighteen writes (12 for four sets, 2 limits, 3 for the active set and 1 to register 25), each
  // preceded by kPreSendDelay, plus one 500 ms wait.
  EXPECT_EQ(waited, 18 * controllers::modbus::kPreSendDelay + std::chrono::milliseconds(500));

  rig.peer.ClearLog();
  // ApplyPid writes only the active set, rounded this time: 12.36 as 124 and 0.129 as 13.
  driver->ApplyPid();
  EXPECT_EQ(rig.peer.Writes(), (std::vector<Write>{{1, 2500, 124}, {1, 2502, 13}, {1, 2504, 120}}))
      << "applying the active set rounds it";
  EXPECT_EQ(driver->errorCount, 0);
}

TEST_F(WatlowF4Test, PidReadFailureCountsOncePerReadAndKeepsTheTable) {
  driver->pidP[0] = 7.0f;
  // The first PID read fails; the table keeps its value rather than taking zeros.
  rig.peer.InjectFault(WatlowPeer::Fault::Exception, 1);
  driver->ReadPid();
  EXPECT_EQ(driver->errorCount, 1) << "one attempt per read";
  EXPECT_FLOAT_EQ(driver->pidP[0], 7.0f);
}

TEST_F(WatlowF4Test, NoControllerCostsOneErrorPerExchangeAndLeavesValuesAtZero) {
  WatlowRig absent;
  // The device path does not exist, so every exchange fails.
  absent.folder.WriteIni("[Communication]\nComm Device=/nonexistent/tty\n");
  auto f4 = absent.Make<CWatlowF4>(1, Loop::Vibration);
  f4->Poll();
  // 6 reads, the mode write, two cascade writes, four first-poll writes, the limit read.
  EXPECT_EQ(f4->errorCount, 14);
  f4->Poll();
  EXPECT_EQ(f4->errorCount, 28) << "the first poll is repeated until the limits are read";
  EXPECT_FLOAT_EQ(f4->tempPV[0], 0.0f);
  // Failed exchanges record no sleeps on the rig's clock.
  EXPECT_EQ(absent.clock.Sleeps(), 0);
}

TEST_F(WatlowF4Test, ExceptionOnASetPointWriteIsRetried) {
  FirstPoll();
  // One exception reply to a write of register 300: the write is sent again and succeeds, costing
  // no error.
  rig.peer.InjectFault(WatlowPeer::Fault::Exception, 1, std::chrono::milliseconds(-1), 300);
  driver->tempSPRequest = 30.0f;
  driver->Poll();
  EXPECT_EQ(WritesTo(rig.peer.Writes(), 300), (std::vector<Write>{{1, 300, 300}, {1, 300, 300}}));
  EXPECT_EQ(driver->errorCount, 0);
  EXPECT_FLOAT_EQ(driver->tempSP[0], 30.0f);
}

TEST_F(WatlowF4Test, AReadThatFailsKeepsThePreviousValues) {
  FirstPoll();
  // Register 100, in tenths, feeds tempPV[1]; 500 reads as 50.0 once the three wrong-count replies
  // are used up.
  rig.peer.Set(1, 100, 500);
  rig.peer.InjectFault(WatlowPeer::Fault::WrongCount, 3);
  driver->Poll();
  // Three wrong counts use up the attempts of one read, giving one error, and the old 23.0 is
  // kept.
  EXPECT_EQ(driver->errorCount, 1);
  EXPECT_FLOAT_EQ(driver->tempPV[1], 23.0f);
  driver->Poll();
  EXPECT_FLOAT_EQ(driver->tempPV[1], 50.0f);
}

TEST_F(WatlowF4Test, StopPendingSendsNothingAndCountsNothing) {
  // With the stop event set, Poll, ReadPid and WritePid send nothing and count no error.
  driver->stopEvent.Set();
  driver->Poll();
  driver->ReadPid();
  driver->WritePid();
  EXPECT_TRUE(rig.peer.Requests().empty());
  EXPECT_EQ(driver->errorCount, 0);
  EXPECT_FLOAT_EQ(driver->tempPV[0], 0.0f) << "nothing read, nothing taken";
}

}  // namespace
}  // namespace kelvora::test
