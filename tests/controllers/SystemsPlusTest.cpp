// CSystemsPlus against a scripted SystemsPlus controller on a pseudo-terminal.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "LineDriverFixture.h"
#include "controllers/SystemsPlus.h"

namespace kelvora::test {
namespace {

struct SystemsPlusModel {
  std::mutex mutex;
  // Replies end in "ok\r"; "read pv 3" puts its value and "ok" on separate lines, which the driver
  // still reads as 45.0. The six "read events" flags map to event bits, the third "true" being bit
  // 2.
  std::map<std::string, std::string> replies{
      {"read pv 1", "25.50 ok\r"},      {"read pv 2", "24.00 ok\r"},
      {"read pv 3", "45.0\r\nok\r"},    {"read setpoint 1", "25.00 ok\r"},
      {"read setpoint 2", "50.00 ok\r"},
      {"read events", "false false true false false false ok\r"}};
  std::vector<std::string> refused;  // commands answered "Error"

  std::optional<std::string> Answer(const std::string& command) {
    std::lock_guard lock(mutex);
    // Refusals are checked before the reply table, so a refused command answers "Error" even where
    // a reply exists.
    for (const auto& r : refused) {
      if (command.rfind(r, 0) == 0) return "Error\r";
    }
    if (const auto it = replies.find(command); it != replies.end()) return it->second;
    // Answers each fuzzy read with the length of its command, so "edit read fuzzy heat cycle time"
    // reads as 31.
    if (command.rfind("edit read fuzzy ", 0) == 0) return std::to_string(command.size()) + " ok\r";
    if (command.rfind("set ", 0) == 0 || command.rfind("edit fuzzy ", 0) == 0 ||
        command == "start system" || command == "stop system") {
      return "ok\r";
    }
    // Any other command is refused.
    return "Error\r";
  }
};

class SystemsPlusTest : public LineDriverTest<controllers::CSystemsPlus> {
 protected:
  void SetUp() override {
    Open([this](const std::string& c) { return model_.Answer(c); });
  }
  // Polls until the rotation is at `phase` for the next poll.
  void PollUntilNextPhase(int phase) {
    // Stops after twelve polls at most, one full rotation.
    for (int i = 0; i < 12 && nextPhase_ != phase; ++i) Poll();
  }
  // Shadows the base Poll to keep nextPhase_ in step with the twelve-phase rotation; calling
  // LineDriverTest::Poll directly would let the count drift.
  std::vector<std::string> Poll() {
    nextPhase_ = (nextPhase_ + 1) % 12;
    return LineDriverTest::Poll();
  }
  SystemsPlusModel model_;
  // Starts at 1 and is advanced before each poll, so after n polls it holds (1 + n) mod 12.
  int nextPhase_ = 1;
};

TEST_F(SystemsPlusTest, FirstPollReadsValuesSetPointsAndEvents) {
  auto& d = driver();
  d.events = 0xC0;  // lights and circulators are not in "read events": kept
  const auto sent = Poll();
  const std::vector<std::string> expected{"read pv 1\r", "read pv 2\r", "read pv 3\r",
                                          "read setpoint 1\r", "read setpoint 2\r",
                                          "read events\r"};
  EXPECT_EQ(sent, expected);
  EXPECT_FLOAT_EQ(d.tempPV[0], 25.5f);
  EXPECT_FLOAT_EQ(d.tempPV[1], 24.0f);
  EXPECT_FLOAT_EQ(d.humidityPV, 45.0f);
  EXPECT_FLOAT_EQ(d.tempSP[0], 25.0f);
  EXPECT_FLOAT_EQ(d.tempSP[1], 25.0f);
  EXPECT_FLOAT_EQ(d.humiditySP, 50.0f);
  // 0xC4 is the kept 0xC0 plus bit 2 from the third "true".
  EXPECT_EQ(d.events, 0xC4);
  EXPECT_EQ(d.controllerKind, 5);
  EXPECT_EQ(d.errorCount, 0);
}

TEST_F(SystemsPlusTest, ThreeErrorRepliesCountOnceAndKeepTheValue) {
  Poll();
  auto& d = driver();
  d.tempSPRequest = 25.0f;
  d.humiditySPRequest = 50.0f;
  {
    std::lock_guard lock(model_.mutex);
    // "read pv 2" now fails while "read pv 1" gets a new value, showing that one failed read does
    // not stop the rest of the poll.
    model_.refused = {"read pv 2"};
    model_.replies["read pv 1"] = "30.00 ok\r";
  }
  const int before = d.errorCount;
  const auto sent = Poll();
  // The refused read is tried three times and counted as one error; tempPV[1] keeps 24.
  EXPECT_EQ(Count(sent, "read pv 2\r"), 3);
  EXPECT_EQ(d.errorCount - before, 1);
  EXPECT_FLOAT_EQ(d.tempPV[1], 24.0f);
  EXPECT_FLOAT_EQ(d.tempPV[0], 30.0f);
}

TEST_F(SystemsPlusTest, SetPointsWithDeviationAndRefusals) {
  Poll();
  auto& d = driver();
  // In mode 0 the deviation is added for setpoint 1, so 30 + 3 gives 33.00, while setpoint 3 takes
  // the request as it is.
  d.controlModeRequest = 0;
  d.tempSPRequest = 30.0f;
  d.tempDeviation = 3.0f;
  d.humiditySPRequest = 60.0f;
  auto sent = Poll();
  EXPECT_TRUE(Contains(sent, "set setpoint 3 = 30.00\r"));
  EXPECT_TRUE(Contains(sent, "set setpoint 1 = 33.00\r"));
  EXPECT_TRUE(Contains(sent, "set setpoint 2 = 60.00\r"));
  EXPECT_FLOAT_EQ(d.tempSP[1], 33.0f);
  EXPECT_FLOAT_EQ(d.humiditySP, 60.0f);

  // A refused write is counted and retried at the next poll.
  {
    std::lock_guard lock(model_.mutex);
    model_.refused = {"set setpoint 3"};
  }
  d.tempSPRequest = -10.0f;
  // In mode 1 setpoint 1 takes the request without the deviation.
  d.controlModeRequest = 1;
  const int before = d.errorCount;
  sent = Poll();
  EXPECT_TRUE(Contains(sent, "set setpoint 3 = -10.00\r"));
  EXPECT_TRUE(Contains(sent, "set setpoint 1 = -10.00\r"));
  EXPECT_EQ(d.errorCount - before, 1);
  // The refused write leaves tempSP[0] at 30 and is retried on the next poll.
  EXPECT_FLOAT_EQ(d.tempSP[0], 30.0f);
  {
    std::lock_guard lock(model_.mutex);
    model_.refused.clear();
  }
  EXPECT_TRUE(Contains(Poll(), "set setpoint 3 = -10.00\r"));

  // Both temperature loops off sends "stop system" once; it is not repeated while they stay off,
  // and clearing both sends "start system".
  d.tempOffRequest[0] = d.tempOffRequest[1] = 1;
  EXPECT_TRUE(Contains(Poll(), "stop system\r"));
  EXPECT_EQ(d.tempOff[0], 1);
  EXPECT_FALSE(Contains(Poll(), "stop system\r"));
  d.tempOffRequest[0] = d.tempOffRequest[1] = 0;
  EXPECT_TRUE(Contains(Poll(), "start system\r"));
  EXPECT_EQ(d.tempOff[1], 0);
}

TEST_F(SystemsPlusTest, EventsLightsAndCirculators) {
  Poll();
  auto& d = driver();
  d.tempSPRequest = 25.0f;
  d.humiditySPRequest = 50.0f;
  // Bit 5 is event 6, bit 6 the lights and bit 2 event 3.
  d.eventsRequest = (1 << 5) | (1 << 6) | (1 << 2);
  auto sent = Poll();
  EXPECT_TRUE(Contains(sent, "set event 6 = true\r"));
  EXPECT_TRUE(Contains(sent, "set lights = true\r"));
  EXPECT_FALSE(Contains(sent, "set event 3 = true\r"));  // on already
  // 0x64 is bits 2, 5 and 6.
  EXPECT_EQ(d.events, 0x64);

  d.eventsRequest = 0;
  // A clear writes every output false, the circulators and event 1 included, although they were
  // off.
  d.clearEventsRequest = 1;
  sent = Poll();
  for (const char* c : {"set event 3 = false\r", "set event 6 = false\r", "set lights = false\r",
                        "set circulators = false\r", "set event 1 = false\r"}) {
    EXPECT_TRUE(Contains(sent, c)) << c;
  }
  EXPECT_EQ(d.events, 0);

  // The phase that reads the events writes none.
  PollUntilNextPhase(5);
  d.eventsRequest = 1;
  sent = Poll();
  EXPECT_FALSE(Contains(sent, "set event 1 = true\r"));
  EXPECT_TRUE(Contains(sent, "read events\r"));
}

TEST_F(SystemsPlusTest, FuzzyParameters) {
  auto& d = driver();
  d.ReadPid();
  const auto sent = peer().Received();
  // Three blocks, each one "edit fuzzy n" followed by eleven parameter reads, give 36 commands;
  // block 3 starts at index 24.
  ASSERT_EQ(sent.size(), 36u);
  EXPECT_EQ(sent[0], "edit fuzzy 1\r");
  EXPECT_EQ(sent[1], "edit read fuzzy heat cycle time\r");
  EXPECT_EQ(sent[11], "edit read fuzzy dead band\r");
  EXPECT_EQ(sent[24], "edit fuzzy 3\r");
  // The model answers each read with the length of its command.
  EXPECT_FLOAT_EQ(d.fuzzy(0, 0), 31.0f);
  // 25 is the length of "edit read fuzzy dead band", the eleventh read of a block.
  EXPECT_FLOAT_EQ(d.fuzzy(2, 10), 25.0f);
  EXPECT_EQ(d.errorCount, 0);
}

}  // namespace
}  // namespace kelvora::test
