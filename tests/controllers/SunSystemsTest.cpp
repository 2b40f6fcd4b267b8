// CSunSystems against a scripted Sun Systems controller on a pseudo-terminal.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "LineDriverFixture.h"
#include "controllers/SunSystems.h"

namespace kelvora::test {
namespace {

// A small Sun Systems controller: set points by name, "OK" to every write.
struct SunModel {
  std::mutex mutex;
  // The reply lines fill, in order, tempPV[1], tempPV[0], humidityPV and vibrationPV, as the first
  // test checks; "2.5+1" is a mantissa with a power-of-ten exponent, so it reads as 2.5 × 10 = 25.
  std::string values = "21.5\r\n2.5+1\r\n45.0\r\n1.5\r\n";  // air, product, humidity, vibration
  // SET1 feeds both temperature set points, SET2 the humidity set point with "NONE" read as
  // humidity off, and SET3 the vibration set point; a "SETn=" write replaces the entry, so a later
  // query reads back what was written.
  std::map<std::string, std::string> setPoints{{"SET1", "25.00"}, {"SET2", "NONE"}, {"SET3", "1.0"}};
  // A "PIDA=" write replaces this string, so the next "PIDA?" returns the mode just written.
  std::string pida = "0";  // air loop alone: control mode 1

  // Rules are tried in order: the two "PIDA" rules must stay ahead of the general "PID...?" rule,
  // which would otherwise answer "PIDA?" with the three-line PID reply. An unrecognised command
  // gets no reply.
  std::optional<std::string> Answer(const std::string& command) {
    std::lock_guard lock(mutex);
    if (command == "ca?") return values;
    if (command == "PIDA?") return pida + "\r\n";
    if (command.rfind("PIDA=", 0) == 0) {
      pida = command.substr(5);
      return "OK\r\n";
    }
    if (command.size() == 5 && command.rfind("SET", 0) == 0 && command[4] == '?') {
      // operator[] inserts an empty entry for an unknown SETn, so such a query is answered with a
      // bare line end.
      return setPoints[command.substr(0, 4)] + "\r\n";
    }
    if (command.rfind("SET", 0) == 0 && command.size() > 5 && command[4] == '=') {
      setPoints[command.substr(0, 4)] = command.substr(5);
      return "OK\r\n";
    }
    // Every PID set reads back as P 1.5, I "2.0+1" (20) and D 3.25, which the PidTable test
    // expects for each set.
    if (command.rfind("PID", 0) == 0 && command.back() == '?') return "1.5\r\n2.0+1\r\n3.25\r\n";
    // Accepts the event output commands such as "C1ON+", "C2OFF-" and "OUT0:5,1", and PID writes
    // such as "PID3+=...", with a plain "OK".
    if (command[0] == 'C' || command.rfind("OUT0:", 0) == 0 || command.rfind("PID", 0) == 0) {
      return "OK\r\n";
    }
    return std::nullopt;
  }
};

class SunSystemsTest : public LineDriverTest<controllers::CSunSystems> {
 protected:
  void SetUp() override {
    // Each command the driver sends goes to the model, and its reply, if any, is what the driver
    // reads back.
    Open([this](const std::string& c) { return model_.Answer(c); });
  }
  SunModel model_;
};

TEST_F(SunSystemsTest, FirstPollReadsEverythingAndWritesNothing) {
  const auto sent = Poll();
  // Queries end in "\n" except "PIDA?", which ends in "\r" like every write in the later tests;
  // the vector also fixes the order the driver sends them in.
  const std::vector<std::string> expected{"ca?\n", "SET1?\n", "SET2?\n", "SET3?\n", "PIDA?\r"};
  EXPECT_EQ(sent, expected);
  auto& d = driver();
  // The four lines of "ca?" come in one burst; every one is used.
  EXPECT_FLOAT_EQ(d.tempPV[1], 21.5f);
  EXPECT_FLOAT_EQ(d.tempPV[0], 25.0f);  // "2.5+1"
  EXPECT_FLOAT_EQ(d.humidityPV, 45.0f);
  EXPECT_FLOAT_EQ(d.vibrationPV, 1.5f);
  // Both temperature set points come from the single SET1 value of 25.00.
  EXPECT_FLOAT_EQ(d.tempSP[0], 25.0f);
  EXPECT_FLOAT_EQ(d.tempSP[1], 25.0f);
  EXPECT_FLOAT_EQ(d.tempSPRequest, 25.0f);
  // SET2 reads "NONE", which the driver takes as humidity off.
  EXPECT_EQ(d.humidityOff, 1);
  EXPECT_FLOAT_EQ(d.vibrationSP, 1.0f);
  EXPECT_EQ(d.controlMode, 1);
  EXPECT_EQ(d.errorCount, 0);
  EXPECT_EQ(d.controllerKind, 1);
  EXPECT_EQ(d.tempChannels, 1);
  EXPECT_EQ(d.eventCount, 8);
}

TEST_F(SunSystemsTest, SetPointsAreWrittenOnceAndOffOnce) {
  Poll();
  auto& d = driver();
  // Written with two decimals as "SET1=-12.50"; controlModeRequest matches the mode read, so no
  // PIDA write is due.
  d.tempSPRequest = -12.5f;
  d.controlModeRequest = 1;
  d.humidityOffRequest = 1;
  d.vibrationSPRequest = 1.0f;  // as held: not written
  auto sent = Poll();
  EXPECT_TRUE(Contains(sent, "SET1=-12.50\r"));
  EXPECT_EQ(Count(sent, "SET2=NONE\r"), 0);  // humidity is off already (read "NONE")

  d.humiditySPRequest = 50.0f;
  d.humidityOffRequest = 0;
  sent = Poll();
  EXPECT_TRUE(Contains(sent, "SET2=50.00\r"));
  // SET1 now holds -12.50, so the unchanged request is not sent again.
  EXPECT_FALSE(Contains(sent, "SET1=-12.50\r"));
  EXPECT_EQ(d.humidityOff, 0);

  // Humidity off: "SET2=NONE" once, not again while the loop stays off.
  for (int i = 0; i < 3; ++i) {
    d.humidityOffRequest = 1;
    d.humiditySPRequest = -299.9f;
    sent = Poll();
    // Only the first of these polls sends "NONE"; once humidityOff reads 1 the later polls send no
    // further "SET2=NONE".
    EXPECT_EQ(Count(sent, "SET2=NONE\r"), i == 0 ? 1 : 0) << "poll " << i;
    EXPECT_EQ(d.humidityOff, 1);
  }
  // Back on at the value it held before: written again although it matches.
  d.humidityOffRequest = 0;
  d.humiditySPRequest = 50.0f;
  sent = Poll();
  EXPECT_TRUE(Contains(sent, "SET2=50.00\r"));
  EXPECT_EQ(d.humidityOff, 0);
  EXPECT_EQ(d.errorCount, 0);
}

TEST_F(SunSystemsTest, EventOutputsAndTheirCommands) {
  Poll();
  auto& d = driver();
  d.controlModeRequest = 1;
  d.eventsRequest = 0;
  // Every output's state is unknown after the first poll: each is written once.
  auto sent = Poll();
  const std::vector<std::string> allOff{"C1OFF+\r", "C1OFF-\r", "C2OFF+\r", "C2OFF-\r",
                                        "OUT0:4,0\r", "OUT0:5,0\r", "OUT0:6,0\r"};
  for (const auto& c : allOff) EXPECT_TRUE(Contains(sent, c)) << c;

  // Bit 5 maps to "OUT0:5", sent once for this change.
  d.eventsRequest = 1 << 5;
  sent = Poll();
  EXPECT_EQ(Count(sent, "OUT0:5,1\r"), 1);
  EXPECT_EQ(d.events, 1 << 5);
  // Adding bit 0 sends "C1ON+"; bit 5 is already on, so "OUT0:5,1" is not repeated, and events
  // reads 0x21, bits 0 and 5.
  d.eventsRequest = 1 | (1 << 5);
  sent = Poll();
  EXPECT_TRUE(Contains(sent, "C1ON+\r"));
  EXPECT_FALSE(Contains(sent, "OUT0:5,1\r"));
  EXPECT_EQ(d.events, 0x21);

  // A clear while outputs are on switches every output off.
  d.eventsRequest = 0;
  d.clearEventsRequest = 1;
  sent = Poll();
  for (const auto& c : allOff) EXPECT_TRUE(Contains(sent, c)) << c;
  EXPECT_EQ(d.events, 0);
}

TEST_F(SunSystemsTest, OutputWantedOnFromTheStartIsSwitchedOn) {
  Poll();
  auto& d = driver();
  d.controlModeRequest = 1;
  // Bit 2 maps to "C2ON+"; the other outputs are still unknown, so they are written off in the
  // same poll.
  d.eventsRequest = 1 << 2;
  const auto sent = Poll();
  EXPECT_TRUE(Contains(sent, "C2ON+\r"));
  EXPECT_TRUE(Contains(sent, "C1OFF+\r"));
  EXPECT_EQ(d.events, 1 << 2);
  EXPECT_FALSE(Contains(Poll(), "C2ON+\r"));  // known now: not written again
}

TEST_F(SunSystemsTest, ControlModeZeroSendsPida2) {
  Poll();
  auto& d = driver();
  ASSERT_EQ(d.controlMode, 1);
  // Mode 0 is sent as "PIDA=2" and mode 1 as "PIDA=0", once per change.
  d.controlModeRequest = 0;
  auto sent = Poll();
  EXPECT_EQ(Count(sent, "PIDA=2\r"), 1);
  EXPECT_EQ(d.controlMode, 0);
  d.controlModeRequest = 1;
  sent = Poll();
  EXPECT_EQ(Count(sent, "PIDA=0\r"), 1);
}

TEST_F(SunSystemsTest, BadRepliesAreRetriedAndCounted) {
  // count is how many "ca?" replies are spoiled and errors the expected rise in errorCount: three
  // silent or unterminated replies use up all three attempts and cost one error, while fewer
  // spoiled replies are recovered by a retry.
  struct Case {
    ScriptedPeer::Fault fault;
    int count;
    int errors;
  };
  const Case cases[] = {
      {ScriptedPeer::Fault::Garbage, 1, 0},      {ScriptedPeer::Fault::Split, 1, 0},
      {ScriptedPeer::Fault::Partial, 2, 0},      {ScriptedPeer::Fault::OverLong, 1, 0},
      {ScriptedPeer::Fault::Silence, 3, 1},      {ScriptedPeer::Fault::Unterminated, 3, 1},
  };
  Poll();
  auto& d = driver();
  d.controlModeRequest = 1;
  Poll();
  for (const auto& c : cases) {
    // "3.5+1" reads as 35, so a recovered read shows 35 in tempPV[0].
    model_.values = "30.0\r\n3.5+1\r\n55.0\r\n2.5\r\n";
    const int before = d.errorCount;
    // Zeroing tempPV[0] makes a kept old value show as 0.
    d.tempPV[0] = 0;
    peer().InjectFault(c.fault, c.count, "ca?");
    Poll();
    EXPECT_EQ(d.errorCount - before, c.errors) << static_cast<int>(c.fault);
    // A failed read keeps the old value; a recovered one takes the new.
    EXPECT_FLOAT_EQ(d.tempPV[0], c.errors ? 0.0f : 35.0f) << static_cast<int>(c.fault);
    peer().ClearFaults();
  }
}

TEST_F(SunSystemsTest, SetPointQueryTimeoutIsNotTakenForZero) {
  Poll();
  auto& d = driver();
  d.controlModeRequest = 1;
  for (int i = 0; i < 11; ++i) Poll();  // round the rotation to the SET1? query again
  // All three attempts at the SET1 query go unanswered.
  peer().InjectFault(ScriptedPeer::Fault::Silence, 3, "SET1?");
  const int before = d.errorCount;
  const auto sent = Poll();
  ASSERT_EQ(Count(sent, "SET1?\n"), 3);
  EXPECT_EQ(d.errorCount - before, 1);
  // The timed-out query leaves the set point at 25 and does not mark the loop off.
  EXPECT_FLOAT_EQ(d.tempSP[0], 25.0f);
  EXPECT_EQ(d.tempOff[0], 0);
}

TEST_F(SunSystemsTest, PidTable) {
  auto& d = driver();
  // ReadPid works without a prior Poll; each set reads the model's fixed reply.
  d.ReadPid();
  for (int s : {2, 3, 4, 5}) {
    EXPECT_FLOAT_EQ(d.pidP[s], 1.5f);
    EXPECT_FLOAT_EQ(d.pidI[s], 20.0f);
    EXPECT_FLOAT_EQ(d.pidD[s], 3.25f);
  }
  d.pidP[4] = 4.5f;
  d.pidI[4] = 120.0f;
  d.pidD[4] = 0.125f;
  peer().ClearReceived();
  // Only the changed set 4 is sent, as "PID3+" with four decimals and a "\n" ending.
  d.ApplyPid();
  EXPECT_EQ(peer().Received(), std::vector<std::string>{"PID3+=4.5000,120.0000,0.1250\n"});
  peer().ClearReceived();
  // WritePid sends four sets in this fixed order, set 4 last.
  d.WritePid();
  const std::vector<std::string> order{"PID1+=1.5000,20.0000,3.2500\n", "PID1-=1.5000,20.0000,3.2500\n",
                                       "PID2+=1.5000,20.0000,3.2500\n", "PID3+=4.5000,120.0000,0.1250\n"};
  EXPECT_EQ(peer().Received(), order);
}

}  // namespace
}  // namespace kelvora::test
