// CJCSystems against a scripted pair of JC Systems controllers on a pseudo-terminal.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "LineDriverFixture.h"
#include "controllers/JCSystems.h"

namespace kelvora::test {
namespace {

// Two units behind one line; "# n" selects the one that answers.
struct JcModel {
  // The test body takes this lock too before it edits values, so Answer and the test never touch
  // unit or the maps at the same time.
  std::mutex mutex;
  // Index into values of the unit that answers; a "# n" command moves it and it stays there until
  // the next selection.
  int unit = 1;
  // Index 0 is never selected and is left empty, so units 1 and 2 index their own maps. A set
  // point of "----" reads as that loop being off (unit 1's sp2 gives tempOff[1] == 1), and the
  // i-th character of aev is event bit i, so "00100000" reads as 1 << 2.
  std::map<std::string, std::string> values[3] = {
      {},
      {{"pr1", "25.4"}, {"pr2", "24.1"}, {"pw1", "40.0"}, {"pw2", "-20.0"}, {"sp1", "25.0"},
       {"sp2", "----"}, {"aev", "00100000"}, {"PBN", "5.5"}, {"INT", "120"}, {"DER", "30"},
       {"MBI", "10"}, {"MBD", "-8"}},
      {{"pr1", "1.2"}, {"pr2", "55.5"}, {"pw1", "12.0"}, {"pw2", "60.0"}, {"sp1", "1.5"},
       {"sp2", "50.0"}, {"PBN", "7"}, {"INT", "60"}, {"DER", "15"}},
  };
  std::vector<std::string> modeCommands;

  // Keys are looked up before any write form, so a command equal to a stored key is always a read.
  // Writes that are recognised answer "OK", anything unknown answers "?", and a unit selection
  // gets no answer at all.
  std::optional<std::string> Answer(const std::string& command) {
    std::lock_guard lock(mutex);
    if (command.rfind("# ", 0) == 0) {
      // Only one digit is read: "# 2" gives command[2] == '2' and so unit 2.
      unit = command[2] - '0';
      return std::nullopt;  // selection has no answer
    }
    auto& v = values[unit];
    // A read answers the stored text plus CR LF, for example "pr1" on unit 1 gives "25.4\r\n".
    if (const auto it = v.find(command); it != v.end()) return it->second + "\r\n";
    if (command.rfind("MS", 0) == 0) {
      // Everything from the fifth character on is stored, padding included: "MS1   7.5" stores "
      // 7.5" under sp1.
      v["sp" + command.substr(2, 1)] = command.substr(4);
    } else if (command.rfind("CM", 0) == 0) {
      // Clearing a set point stores "----", which the next read of it reports as off.
      v["sp" + command.substr(2, 1)] = "----";
    } else if (command.rfind("ME", 0) == 0 && command.size() == 3) {
      // Only the three-character "MEC" reaches this branch; it turns all eight events off.
      v["aev"] = "00000000";  // MEC
    } else if (command.rfind("ME", 0) == 0) {
      // "MEN 8" gives n = 8 and so writes character 7; 'N' in the third place sets '1' and any
      // other letter sets '0'.
      const int n = std::stoi(command.substr(4));
      v["aev"][static_cast<std::size_t>(n - 1)] = command[2] == 'N' ? '1' : '0';
    } else if (command == "CH1 M" || command == "CH2 P" || command == "CRM P") {
      modeCommands.push_back(command);
    } else if (command.size() > 4 && command[3] == ' ' && v.count(command.substr(0, 3))) {
      v[command.substr(0, 3)] = command.substr(4);  // PBN / INT / DER / MBI / MBD writes
    } else if (command == "RMT SELECT" || command == "LCL" || command.rfind("PID ", 0) == 0) {
    } else {
      return "?\r\n";
    }
    return "OK\r\n";
  }
};

class JCSystemsTest : public LineDriverTest<controllers::CJCSystems> {
 protected:
  void SetUp() override {
    // The responder captures this, and model_ is a fixture member, so the model outlives every
    // Answer call the peer makes.
    Open([this](const std::string& c) { return model_.Answer(c); });
  }
  JcModel model_;
};

TEST_F(JCSystemsTest, FirstPollReadsBothUnitsAndSendsTheMode) {
  auto& d = driver();
  d.controlModeRequest = 0;
  const auto sent = Poll();
  // Unit 1 reads its alarm events too; the remote and mode commands follow its reads, and unit 2
  // is read without aev.
  const std::vector<std::string> expected{
      "# 1\r", "pr1\r", "pr2\r", "pw1\r", "pw2\r", "sp1\r", "sp2\r", "aev\r",
      "RMT SELECT\r", "CH1 M\r", "CRM P\r",
      "# 2\r", "pr1\r", "pr2\r", "pw1\r", "pw2\r", "sp1\r", "sp2\r"};
  EXPECT_EQ(sent, expected);
  EXPECT_FLOAT_EQ(d.tempPV[0], 25.4f);
  EXPECT_FLOAT_EQ(d.tempPV[1], 24.1f);
  EXPECT_FLOAT_EQ(d.tempOutput[1], -20.0f);
  EXPECT_FLOAT_EQ(d.tempSP[0], 25.0f);
  EXPECT_FLOAT_EQ(d.tempSPRequest, 25.0f);  // adopted: mode 0 is wanted
  // Unit 1's sp2 holds "----".
  EXPECT_EQ(d.tempOff[1], 1);
  EXPECT_EQ(d.events, 1 << 2);
  // Unit 2's first loop is vibration and its second is humidity, for the PV, output and set point
  // alike.
  EXPECT_FLOAT_EQ(d.vibrationPV, 1.2f);
  EXPECT_FLOAT_EQ(d.humidityPV, 55.5f);
  EXPECT_FLOAT_EQ(d.vibrationOutput, 12.0f);
  EXPECT_FLOAT_EQ(d.humidityOutput, 60.0f);
  EXPECT_FLOAT_EQ(d.vibrationSPRequest, 1.5f);
  EXPECT_FLOAT_EQ(d.humiditySPRequest, 50.0f);
  EXPECT_EQ(d.controlMode, 0);
  EXPECT_EQ(d.errorCount, 0);
  EXPECT_EQ(d.controllerKind, 0);
  EXPECT_EQ(d.hasCascade, 1);
}

TEST_F(JCSystemsTest, SetPointsGoToTheirUnitInRemote) {
  auto& d = driver();
  d.controlModeRequest = 0;
  Poll();
  d.tempSPRequest = 7.5f;
  d.humiditySPRequest = 85.0f;
  d.vibrationOffRequest = 1;
  d.eventsRequest = 1 << 2;
  // Only pr1 and pr2 are read on this poll; set points are written where a request differs from
  // what the controller holds.
  const auto sent = Poll();
  const std::vector<std::string> expected{
      // Remote was selected by the first poll's mode command already.
      "# 1\r", "pr1\r", "pr2\r", "MS1   7.5\r", "sp1\r",
      "# 2\r", "pr1\r", "pr2\r", "CM1\r", "MS2  85.0\r"};
  EXPECT_EQ(sent, expected);
  EXPECT_EQ(d.vibrationOff, 1);
  // A request that has been carried out is reset to 0.
  EXPECT_EQ(d.vibrationOffRequest, 0);
  EXPECT_FLOAT_EQ(d.tempSP[0], 7.5f);
  EXPECT_FLOAT_EQ(d.humiditySP, 85.0f);
  // Air-only mode: set point 2 of unit 1 and "CH2 P" on the mode's phase.
  d.controlModeRequest = 1;
  d.vibrationOffRequest = 0;
  d.vibrationSPRequest = 1.5f;
  std::vector<std::string> all;
  // Four polls are run so the writes can land whatever the poll's phase is.
  for (int i = 0; i < 4; ++i) {
    const auto more = Poll();
    all.insert(all.end(), more.begin(), more.end());
  }
  EXPECT_EQ(Count(all, "MS2   7.5\r"), 1);
  EXPECT_EQ(Count(all, "MS1   1.5\r"), 1);  // vibration back on at its old value
  EXPECT_EQ(Count(all, "CH2 P\r"), 1);
  EXPECT_EQ(d.controlMode, 1);
}

TEST_F(JCSystemsTest, EventOutputsAreNumberedFromOne) {
  auto& d = driver();
  d.controlModeRequest = 0;
  d.tempSPRequest = 25.0f;
  Poll();
  // Bits 0, 2 and 7 give MEN 1 and MEN 8; bit 2 is already on from aev, so no MEN 3 is sent.
  d.eventsRequest = (1 << 2) | 1 | (1 << 7);
  auto sent = Poll();
  EXPECT_TRUE(Contains(sent, "MEN 1\r"));
  EXPECT_TRUE(Contains(sent, "MEN 8\r"));
  EXPECT_FALSE(Contains(sent, "MEN 3\r"));
  // 0x85 is 128 + 4 + 1.
  EXPECT_EQ(d.events, 0x85);
  // Read back on the rotation: the controller's own states replace the belief.
  while (!Contains(sent, "aev\r")) sent = Poll();
  EXPECT_EQ(d.events, 0x85);

  d.eventsRequest = 0;
  d.clearEventsRequest = 1;
  sent = Poll();
  // Clearing sends MEC once instead of switching bits off one by one.
  EXPECT_EQ(Count(sent, "MEC\r"), 1);
  EXPECT_EQ(d.events, 0);
  EXPECT_EQ(d.clearEventsRequest, 0);
}

TEST_F(JCSystemsTest, RefusedAndMissingRepliesCountAsErrors) {
  auto& d = driver();
  Poll();
  {
    std::lock_guard lock(model_.mutex);
    // The model then answers "?\r\n" to pr2, which the driver must count as refused.
    model_.values[1]["pr2"] = "?";
  }
  peer().InjectFault(ScriptedPeer::Fault::Silence, 1, "pr1");
  const float before = d.tempPV[1];
  const int errors = d.errorCount;
  Poll();
  EXPECT_EQ(d.errorCount - errors, 2);  // silent pr1 of unit 1, refused pr2
  // A refused read leaves the last good value in place.
  EXPECT_FLOAT_EQ(d.tempPV[1], before);
}

TEST_F(JCSystemsTest, PidOperations) {
  auto& d = driver();
  d.ReadPid();
  EXPECT_FLOAT_EQ(d.pidP[0], 5.5f);
  // Index 3 still holds unit 1's INT of 120, while index 4 below holds unit 2's PBN.
  EXPECT_FLOAT_EQ(d.pidI[3], 120.0f);
  // The cascade limits come from unit 1's MBI and MBD.
  EXPECT_FLOAT_EQ(d.cascadeHigh, 10.0f);
  EXPECT_FLOAT_EQ(d.cascadeLow, -8.0f);
  EXPECT_FLOAT_EQ(d.pidP[4], 7.0f);  // unit 2, loop 1 heat
  EXPECT_EQ(d.errorCount, 0);

  d.pidP[4] = 2.5f;
  d.pidI[4] = 90.0f;
  d.pidD[4] = 0.0f;
  // Received is cleared so that only ApplyPid's commands are compared.
  peer().ClearReceived();
  d.ApplyPid();
  // Only index 4 differs from what ReadPid read, and only unit 2's block is expected: select,
  // remote, loop, three values written with six decimals, then back to local.
  const std::vector<std::string> expected{"# 2\r",          "RMT SELECT\r",     "PID 1HU\r",
                                          "PBN 2.500000\r", "INT 90.000000\r", "DER 0.000000\r",
                                          "LCL\r"};
  EXPECT_EQ(peer().Received(), expected);
}

}  // namespace
}  // namespace kelvora::test
