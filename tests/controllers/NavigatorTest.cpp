// CNavigator against a scripted Navigator controller on a pseudo-terminal.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "LineDriverFixture.h"
#include "controllers/Navigator.h"

namespace kelvora::test {
namespace {

// Values in tenths behind a sign; writes have no answer, reads answer what was written.
struct NavigatorModel {
  std::mutex mutex;
  // Values are in tenths: "+0253" is 25.3. PV01 and PV03 are the two temperatures and PV02 is
  // humidity; MANRSP3R, MANRSP1R and MANRSP2R are the temperature set points 0 and 1 and the
  // humidity set point.
  std::map<std::string, std::string> reads{
      {"PV01", "+0253"}, {"PV03", "+0240"}, {"PV02", "+0455"},
      {"MANRSP1R", "+0260"}, {"MANRSP3R", "+0250"}, {"MANRSP2R", "+0500"}};
  // Event bitmask; bit 4 starts on.
  int events = 0x10;
  // Counts of STRM and STPA commands, which the tests check for temperature on and off.
  int starts = 0, stops = 0;

  // std::stoi skips a leading space, so " 250" gives "+0250" and "-50" gives "-0050".
  static std::string Tenths(const std::string& text) {
    const int v = std::stoi(text);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%c%04d", v < 0 ? '-' : '+', v < 0 ? -v : v);
    return buffer;
  }

  std::optional<std::string> Answer(const std::string& command) {
    std::lock_guard lock(mutex);
    if (const auto it = reads.find(command); it != reads.end()) return it->second + "\r";
    if (command == "MANREVAR") return std::to_string(events) + "\r";
    if (command.rfind("MANWSP", 0) == 0) {
      // "MANWSP3W 250" stores "+0250" under MANRSP3R, so the driver's next read returns what it
      // wrote.
      reads["MANRSP" + command.substr(6, 1) + "R"] = Tenths(command.substr(8));
    } else if (command.rfind("MANWEV", 0) == 0) {
      // "MANWEV2W 1" gives bit 1 << 1, and the last character '1' sets it.
      const int bit = 1 << (command[6] - '1');
      events = command.back() == '1' ? (events | bit) : (events & ~bit);
    } else if (command == "STRM") {
      ++starts;
    } else if (command == "STPA") {
      ++stops;
    } else {
      // Unknown commands get an answer, while accepted writes stay silent.
      return "BAD!\r";
    }
    return std::nullopt;
  }
};

class NavigatorTest : public LineDriverTest<controllers::CNavigator> {
 protected:
  void SetUp() override {
    Open([this](const std::string& c) { return model_.Answer(c); });
  }
  NavigatorModel model_;
};

TEST_F(NavigatorTest, FirstPollReadsValuesSetPointsAndEvents) {
  const auto sent = Poll();
  // The order is temperatures, then humidity, then set points 1, 3 and 2, then events.
  const std::vector<std::string> expected{"PV01\r",     "PV03\r",     "PV02\r",    "MANRSP1R\r",
                                          "MANRSP3R\r", "MANRSP2R\r", "MANREVAR\r"};
  EXPECT_EQ(sent, expected);
  auto& d = driver();
  EXPECT_FLOAT_EQ(d.tempPV[0], 25.3f);
  EXPECT_FLOAT_EQ(d.tempPV[1], 24.0f);
  EXPECT_FLOAT_EQ(d.humidityPV, 45.5f);
  EXPECT_FLOAT_EQ(d.tempSP[0], 25.0f);
  // MANRSP1R holds 26.0 and feeds the second temperature set point.
  EXPECT_FLOAT_EQ(d.tempSP[1], 26.0f);
  EXPECT_FLOAT_EQ(d.humiditySP, 50.0f);
  EXPECT_EQ(d.events, 0x10);
  EXPECT_EQ(d.controllerKind, 9);
  EXPECT_EQ(d.hasVibration, 0);
  EXPECT_EQ(d.errorCount, 0);
}

TEST_F(NavigatorTest, SetPointWritesInTenthsWithTheirSignForms) {
  Poll();
  auto& d = driver();
  d.controlModeRequest = 1;
  d.humiditySPRequest = 50.0f;
  d.tempSPRequest = -5.0f;
  auto sent = Poll();
  // In mode 1 both temperature set points get the request. A negative value is written as tenths
  // right after the W, -50 for -5.0, while a positive one takes a leading space, as " 250" below.
  EXPECT_TRUE(Contains(sent, "MANWSP3W-50\r"));
  EXPECT_TRUE(Contains(sent, "MANWSP1W-50\r"));
  EXPECT_FLOAT_EQ(d.tempSP[0], -5.0f);  // read back
  EXPECT_FLOAT_EQ(d.tempSP[1], -5.0f);

  d.tempSPRequest = 25.0f;
  sent = Poll();
  EXPECT_TRUE(Contains(sent, "MANWSP3W 250\r"));
  EXPECT_FLOAT_EQ(d.tempSP[0], 25.0f);
}

TEST_F(NavigatorTest, DeviationRaisesSetPointOneInProductMode) {
  Poll();
  auto& d = driver();
  d.controlModeRequest = 0;
  d.tempSPRequest = 50.0f;
  d.tempDeviation = 3.0f;
  d.humiditySPRequest = 50.0f;
  const auto sent = Poll();
  EXPECT_TRUE(Contains(sent, "MANWSP3W 500\r"));
  // In mode 0 set point 1 takes the request plus the deviation: 50 + 3 = 53, written as 530.
  EXPECT_TRUE(Contains(sent, "MANWSP1W 530\r"));
  EXPECT_FLOAT_EQ(d.tempSP[0], 50.0f);
  EXPECT_FLOAT_EQ(d.tempSP[1], 53.0f);
  EXPECT_EQ(d.controlMode, 0);
}

TEST_F(NavigatorTest, TemperatureOffAndOnAgain) {
  Poll();
  auto& d = driver();
  d.humiditySPRequest = 50.0f;
  d.tempSPRequest = 25.0f;
  d.tempOffRequest[0] = d.tempOffRequest[1] = 1;
  Poll();
  // STPA is sent only once across the two polls with the off request.
  Poll();
  EXPECT_EQ(model_.stops, 1);
  EXPECT_EQ(d.tempOff[0], 1);
  d.tempOffRequest[0] = d.tempOffRequest[1] = 0;
  Poll();
  EXPECT_EQ(model_.starts, 1);
  EXPECT_EQ(d.tempOff[0], 0);
}

TEST_F(NavigatorTest, OutputWantedOnFromTheStartIsSwitchedOn) {
  Poll();
  auto& d = driver();
  d.humiditySPRequest = 50.0f;
  d.tempSPRequest = 25.0f;
  d.eventsRequest = 0x12;
  // The model holds 0x10 and the request is 0x12, so only bit 1 is written; bit 4 is already on.
  auto sent = Poll();
  EXPECT_TRUE(Contains(sent, "MANWEV2W 1\r"));
  EXPECT_EQ(d.events, 0x12);
  EXPECT_EQ(model_.events, 0x12);
  // Known now: nothing more to write.
  sent = Poll();
  for (const auto& c : sent) EXPECT_NE(c.rfind("MANWEV", 0), 0u) << c;

  d.eventsRequest = 0;
  d.clearEventsRequest = 1;
  // Clearing turns off both bit 1 and bit 4 in the model.
  Poll();
  EXPECT_EQ(model_.events, 0);
  EXPECT_EQ(d.clearEventsRequest, 0);
}

TEST_F(NavigatorTest, BadRepliesAreRetriedThenCounted) {
  Poll();
  auto& d = driver();
  d.humiditySPRequest = 50.0f;
  d.tempSPRequest = 25.0f;
  const int before = d.errorCount;
  // Two garbage answers and then a good one: PV01 takes three requests and counts no error. Three
  // silences use up all of PV02's attempts.
  peer().InjectFault(ScriptedPeer::Fault::Garbage, 2, "PV01");
  peer().InjectFault(ScriptedPeer::Fault::Silence, 3, "PV02");
  {
    std::lock_guard lock(model_.mutex);
    model_.reads["PV01"] = "-0100";
    model_.reads["PV02"] = "+0600";
  }
  const auto sent = Poll();
  EXPECT_EQ(Count(sent, "PV01\r"), 3);
  EXPECT_EQ(Count(sent, "PV02\r"), 3);
  EXPECT_FLOAT_EQ(d.tempPV[0], -10.0f);
  // Humidity keeps its old 45.5 because no PV02 answer arrived.
  EXPECT_FLOAT_EQ(d.humidityPV, 45.5f);
  // Only PV02's failure is counted; the garbage that was followed by a good reply costs nothing.
  EXPECT_EQ(d.errorCount - before, 1);
}

}  // namespace
}  // namespace kelvora::test
