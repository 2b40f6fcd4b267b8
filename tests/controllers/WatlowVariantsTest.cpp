// The four Watlow variants against the libmodbus peer at addresses 1 and 2: each one's
// first and steady poll in order, where each loop and event bit goes, the limits, the
// absent forced poll, the PID table, and the F4P's own mode register and cascade band.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "WatlowRig.h"
#include "controllers/WatlowF42T.h"
#include "controllers/WatlowF4D.h"
#include "controllers/WatlowF4P.h"
#include "controllers/WatlowF4THV.h"
#include "platform/IniFile.h"

namespace kelvora::test {
namespace {

using namespace controllers;
using Request = WatlowPeer::Request;
using Write = WatlowPeer::Write;

// Modbus function codes as they appear in the peer's request log: 3 reads holding registers, 6
// writes a single register.
constexpr int kRead = 3;
constexpr int kWrite = 6;

using Maker = std::function<std::unique_ptr<CSerialController>(WatlowRig&)>;

// One row per driver: the ints are the values its capability fields must hold after Make, kind is
// the controllerKind expected once the first poll has run, and the two request lists are the
// exact, ordered traffic of the first and the second poll.
struct VariantCase {
  const char* name;
  Maker make;
  int kind, tempChannels, hasHumidity, hasVibration, eventCount, hasCascade;
  std::vector<Request> firstPoll;
  std::vector<Request> steadyPoll;
};

// Both controllers' two 31-register event blocks, read on every poll by the three two-controller
// variants.
const std::vector<Request> kEventReadsBoth = {
    {1, kRead, 2000, 31}, {1, kRead, 2040, 31}, {2, kRead, 2000, 31}, {2, kRead, 2040, 31}};
// First-poll-only traffic of the cascade variants (F4D, F42T): three writes from 1925 to 1927, the
// 102 read, and the 901 and 606/616/626 writes before the 22-register read at 602. F4THV, without
// cascade, writes only 1925 of the three and so has its own list.
const std::vector<Request> kFirstPollTail = {
    {1, kWrite, 1925, 1}, {1, kWrite, 1926, 1}, {1, kWrite, 1927, 1}, {1, kRead, 102, 5},
    {1, kWrite, 901, 1}, {1, kWrite, 606, 1}, {1, kWrite, 616, 1}, {1, kWrite, 626, 1},
    {1, kRead, 602, 22}};

// Concatenates in the order given; the order matters because the tests compare whole request
// vectors element by element.
std::vector<Request> Join(std::initializer_list<std::vector<Request>> parts) {
  std::vector<Request> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The heads differ only in controller 2's first read: 4 registers where it carries one loop (F4D,
// F4THV), 12 where F42T reads it as two more temperature channels. Each steady poll of the
// two-controller variants is its head, the event reads and one 102 read of controller 1.
std::vector<VariantCase> Variants() {
  const std::vector<Request> twoLoopHead = {
      {1, kRead, 100, 12}, {2, kRead, 100, 4}, {1, kRead, 300, 20}, {2, kRead, 300, 20}, {1, kRead, 1922, 1}};
  const std::vector<Request> twoTempHead = {
      {1, kRead, 100, 12}, {2, kRead, 100, 12}, {1, kRead, 300, 20}, {2, kRead, 300, 20}, {1, kRead, 1922, 1}};
  return {
      {"F4D", [](WatlowRig& r) { return r.Make<CWatlowF4D>(1); }, 8, 2, 1, 1, 16, 1,
       Join({twoLoopHead, kEventReadsBoth, kFirstPollTail, {{2, kRead, 602, 2}}}),
       Join({twoLoopHead, kEventReadsBoth, {{1, kRead, 102, 5}}})},
      {"F4THV", [](WatlowRig& r) { return r.Make<CWatlowF4THV>(0); }, 8, 2, 1, 1, 16, 0,
       Join({twoLoopHead, kEventReadsBoth, {{1, kWrite, 1925, 1}, {1, kRead, 102, 5}, {1, kWrite, 901, 1},
             {1, kWrite, 606, 1}, {1, kWrite, 616, 1}, {1, kWrite, 626, 1}, {1, kRead, 602, 22},
             {2, kRead, 602, 2}}}),
       Join({twoLoopHead, kEventReadsBoth, {{1, kRead, 102, 5}}})},
      {"F42T", [](WatlowRig& r) { return r.Make<CWatlowF42T>(1); }, 11, 4, 1, 1, 16, 1,
       Join({twoTempHead, kEventReadsBoth, kFirstPollTail, {{2, kRead, 602, 22}}}),
       Join({twoTempHead, kEventReadsBoth, {{1, kRead, 102, 5}}})},
      {"F4P", [](WatlowRig& r) { return r.Make<CWatlowF4P>(1); }, 4, 2, 0, 0, 0, 0,
       {{1, kRead, 100, 12}, {1, kRead, 300, 20}, {1, kWrite, 1141, 1}, {1, kRead, 102, 5},
        {1, kWrite, 200, 1}, {1, kWrite, 901, 1}, {1, kWrite, 606, 1}, {1, kWrite, 616, 1},
        {1, kWrite, 626, 1}, {1, kRead, 602, 22}, {1, kRead, 1141, 1}},
       // The band follows the set point at once: the first steady poll sets its high end.
       {{1, kRead, 100, 12}, {1, kWrite, 1927, 1}, {1, kRead, 300, 20}, {1, kRead, 102, 5}}},
  };
}

// gtest prints a parameter with this in failure messages; printing only the name keeps the vectors
// and std::function out of the output.
void PrintTo(const VariantCase& c, std::ostream* os) { *os << c.name; }

class WatlowVariant : public ::testing::TestWithParam<VariantCase> {};

TEST_P(WatlowVariant, CapabilitiesAndPollSequence) {
  const VariantCase& c = GetParam();
  WatlowRig rig;
  // A peer that failed to start would turn every expectation below into noise, so the test stops
  // here.
  ASSERT_TRUE(rig.peer.ok()) << rig.peer.error();
  auto driver = c.make(rig);
  EXPECT_EQ(driver->tempChannels, c.tempChannels);
  EXPECT_EQ(driver->hasHumidity, c.hasHumidity);
  EXPECT_EQ(driver->hasVibration, c.hasVibration);
  EXPECT_EQ(driver->eventCount, c.eventCount);
  EXPECT_EQ(driver->hasCascade, c.hasCascade);

  driver->Poll();
  EXPECT_EQ(driver->controllerKind, c.kind);
  EXPECT_EQ(rig.peer.Requests(), c.firstPoll);
  EXPECT_EQ(driver->errorCount, 0);

  // Clearing the log makes the second comparison cover the steady poll alone.
  rig.peer.ClearLog();
  driver->Poll();
  EXPECT_EQ(rig.peer.Requests(), c.steadyPoll);
  EXPECT_EQ(driver->errorCount, 0);
}

// None of the variants writes a matching set point on the 51st poll.
TEST_P(WatlowVariant, NoForcedPoll) {
  WatlowRig rig;
  auto driver = GetParam().make(rig);
  // The first three polls are left out of the logged window because the F4P still writes its band
  // then.
  for (int poll = 1; poll <= 3; ++poll) driver->Poll();  // the F4P's band settles
  rig.peer.ClearLog();
  // Polls 4 to 55 are 52 polls, so the 51st falls inside the window; with no request changed, any
  // write at all fails the test.
  for (int poll = 4; poll <= 55; ++poll) driver->Poll();
  EXPECT_TRUE(rig.peer.Writes().empty());
}

// The name lambda gives each instance its variant's name, for example
// All/WatlowVariant.NoForcedPoll/F4D.
INSTANTIATE_TEST_SUITE_P(All, WatlowVariant, ::testing::ValuesIn(Variants()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- two controllers: where each loop and event goes ----

class TwoControllers : public ::testing::Test {
 protected:
  // Values are in tenths or hundredths as the drivers scale them: 555 at 100 reads as 55.5, 4321
  // at 103 as 43.21, 400 at 300 as a 40.0 set point.
  void SetUp() override {
    ASSERT_TRUE(rig.peer.ok()) << rig.peer.error();
    // Controller 2's own process values and ranges differ from controller 1's.
    rig.peer.Set(2, 100, 555);
    rig.peer.Set(2, 103, 4321);
    rig.peer.Set(2, 108, 301);
    rig.peer.Set(2, 104, 612);
    rig.peer.Set(2, 111, 777);
    rig.peer.Set(2, 300, 400);
    rig.peer.Set(2, 319, 650);  // held at 316 as well
    rig.peer.Set(2, 602, 0);
    rig.peer.Set(2, 603, 1000);
    rig.peer.Set(2, 623, 1000);
  }
  WatlowRig rig;
};

// Humidity comes from controller 2's loop (55.5, 43.21 and 40.0 from SetUp); vibration comes from
// controller 1, which SetUp leaves as it is.
TEST_F(TwoControllers, F4DHumidityIsTheSecondControllersLoop) {
  auto f4d = rig.Make<CWatlowF4D>(1);
  f4d->Poll();
  EXPECT_FLOAT_EQ(f4d->humidityPV, 55.5f);
  EXPECT_FLOAT_EQ(f4d->humidityOutput, 43.21f);
  EXPECT_FLOAT_EQ(f4d->humiditySP, 40.0f);
  EXPECT_FLOAT_EQ(f4d->humiditySPRequest, 40.0f);
  EXPECT_FLOAT_EQ(f4d->vibrationPV, 45.0f);
  EXPECT_FLOAT_EQ(f4d->vibrationSP, 45.0f);
  rig.peer.ClearLog();

  f4d->humiditySPRequest = 62.34f;
  f4d->vibrationSPRequest = 3.0f;
  f4d->eventsRequest = 0x0201;  // output 0 of controller 1, output 1 of controller 2
  f4d->Poll();
  // Set points go out in tenths: 3.0 becomes 30 at controller 1's 319, 62.34 becomes 623 at
  // controller 2's 300. Event bit 0 lands on controller 1 at 2000 and bit 9 on controller 2 at
  // 2010.
  EXPECT_EQ(rig.peer.Writes(), (std::vector<Write>{{1, 319, 30}, {2, 300, 623}, {1, 2000, 1}, {2, 2010, 1}}));
  EXPECT_EQ(f4d->events, 0x0201);
  EXPECT_EQ(f4d->humidityOff, 0);

  rig.peer.ClearLog();
  f4d->humidityOffRequest = 1;
  f4d->Poll();
  // Controller 2's range low at 602 was set to 0 above, so "off" writes 0 less one.
  EXPECT_EQ(rig.peer.Writes(), (std::vector<Write>{{2, 300, -1}})) << "controller 2's range low less one";
  EXPECT_EQ(f4d->humidityOff, 1);
  EXPECT_EQ(f4d->vibrationOff, 0);
}

// The mirror of the F4D: vibration is controller 2's loop (55.5) and humidity sits at controller
// 1's 319, so 50.0 goes to (1, 319) as 500 and 12.0 to (2, 300) as 120.
TEST_F(TwoControllers, F4THVVibrationIsTheSecondControllersLoop) {
  auto thv = rig.Make<CWatlowF4THV>(1);
  thv->Poll();
  EXPECT_FLOAT_EQ(thv->vibrationPV, 55.5f);
  EXPECT_FLOAT_EQ(thv->humidityPV, 45.0f);
  rig.peer.ClearLog();
  thv->vibrationSPRequest = 12.0f;
  thv->humiditySPRequest = 50.0f;
  thv->Poll();
  EXPECT_EQ(rig.peer.Writes(), (std::vector<Write>{{1, 319, 500}, {2, 300, 120}}));
}

// Controller 2 supplies temperature channels 2 and 3: tempPV[2] from its 108 (301), tempPV[3] from
// its 100 (555), and humidity from 104 and 111 with the set point held at 319.
TEST_F(TwoControllers, F42TWritesTheTemperatureToBothWithinEachOnesRange) {
  auto t2 = rig.Make<CWatlowF42T>(1);
  t2->Poll();
  EXPECT_FLOAT_EQ(t2->tempPV[2], 30.1f);
  EXPECT_FLOAT_EQ(t2->tempPV[3], 55.5f);
  EXPECT_FLOAT_EQ(t2->tempOutput[2], 43.21f);
  EXPECT_FLOAT_EQ(t2->humidityPV, 61.2f);
  EXPECT_FLOAT_EQ(t2->humidityOutput, 7.77f);
  EXPECT_FLOAT_EQ(t2->humiditySP, 65.0f);
  EXPECT_FLOAT_EQ(t2->tempSP[2], 40.0f);
  rig.peer.ClearLog();

  t2->tempSPRequest = 150.0f;
  t2->humiditySPRequest = 70.0f;
  t2->Poll();
  // 150.0 fits controller 1 and goes out as 1500; controller 2's range high at 603 is 1000, so it
  // gets 1000 and tempSP[2] reads back 100.0.
  EXPECT_EQ(rig.peer.Writes(), (std::vector<Write>{{1, 300, 1500}, {2, 300, 1000}, {2, 319, 700}}))
      << "controller 1's loop 2 was aligned to its 45.0 on the first poll: unchanged";
  EXPECT_FLOAT_EQ(t2->tempSP[0], 150.0f);
  EXPECT_FLOAT_EQ(t2->tempSP[2], 100.0f);

  rig.peer.ClearLog();
  t2->tempOffRequest[0] = 1;
  t2->Poll();
  // Only register 300 is compared; one off request sets the off state of both controllers' loops,
  // and each gets -701.
  EXPECT_EQ(WritesTo(rig.peer.Writes(), 300), (std::vector<Write>{{1, 300, -701}, {2, 300, -701}}));
  EXPECT_EQ(t2->tempOff[0], 1);
  EXPECT_EQ(t2->tempOff[2], 1);
}

// The injected exception hits the first read of controller 1 at 500; the retry succeeds, so
// errorCount stays 0. Slots 4 to 6 show where each controller's registers land: (1, 2500) 99 gives
// pidP[4] 9.9, (2, 500) 155 gives pidP[5] 15.5.
TEST_F(TwoControllers, PidTableSpansBothControllersWithThreeAttempts) {
  auto f4d = rig.Make<CWatlowF4D>(1);
  rig.peer.Set(2, 500, 155);
  rig.peer.Set(2, 552, 321);
  rig.peer.Set(1, 2500, 99);
  rig.peer.InjectFault(WatlowPeer::Fault::Exception, 1, std::chrono::milliseconds(-1), 500);
  f4d->ReadPid();
  EXPECT_EQ(f4d->errorCount, 0) << "the second attempt succeeds";
  EXPECT_FLOAT_EQ(f4d->pidP[4], 9.9f);
  EXPECT_FLOAT_EQ(f4d->pidP[5], 15.5f);
  EXPECT_FLOAT_EQ(f4d->pidI[6], 3.21f);

  rig.peer.ClearLog();
  // Each slot gets a distinct value, s + 0.26, so each write identifies its slot: 5.26 reaches
  // controller 2's 500 as 53.
  for (int s = 0; s < 7; ++s) f4d->pidP[s] = static_cast<float>(s) + 0.26f;
  f4d->WritePid();
  const auto writes = rig.peer.Writes();
  EXPECT_EQ(WritesTo(writes, 500), (std::vector<Write>{{1, 500, 23}, {2, 500, 53}}));
  EXPECT_EQ(WritesTo(writes, 550), (std::vector<Write>{{1, 550, 33}, {2, 550, 63}}));
  EXPECT_EQ(WritesTo(writes, 2500), (std::vector<Write>{{1, 2500, 42}}));
  EXPECT_EQ(WritesTo(writes, 25), (std::vector<Write>{{1, 25, 0}, {2, 25, 0}}));
  // The write of 0 to register 25 goes to each controller, and controller 2's is the last write of
  // the table.
  EXPECT_EQ(writes.back(), (Write{2, 25, 0}));
}

// ---- F4P ----

class F4P : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rig.peer.ok()) << rig.peer.error(); }
  // The first poll settles the band around the held 23.0; deviation 2.0 then needs two more polls
  // to reach 210 to 250, and the log is cleared so a test sees only its own traffic.
  std::unique_ptr<CWatlowF4P> Started(int useDeviationCascade) {
    auto f4p = rig.Make<CWatlowF4P>(useDeviationCascade);
    f4p->Poll();
    f4p->tempDeviation = 2.0f;
    f4p->Poll();
    f4p->Poll();
    rig.peer.ClearLog();
    return f4p;
  }
  // Only address 1: the F4P is a single controller.
  WatlowRig rig{"", {1}};
};

// Register 1141 holding 0 reads as mode 1; asking for mode 1 writes 0 there, asking for mode 0
// writes 5.
TEST_F(F4P, ModeComesFromRegister1141AndLimitsAreTheRangeEnds) {
  rig.peer.Set(1, 1141, 0);
  auto f4p = rig.Make<CWatlowF4P>(1);
  f4p->controlModeRequest = 1;
  f4p->Poll();
  EXPECT_EQ(WritesTo(rig.peer.Writes(), 1141), (std::vector<Write>{{1, 1141, 0}}));
  EXPECT_EQ(f4p->controlMode, 1) << "register 1141 reads 0";
  EXPECT_FLOAT_EQ(f4p->tempSP[1], 23.0f);
  EXPECT_FLOAT_EQ(f4p->tempSP[0], 0.0f);
  rig.peer.ClearLog();
  f4p->tempSPRequest = -100.0f;
  f4p->Poll();
  // The -100.0 request is held at the range low, -700 in tenths.
  EXPECT_EQ(rig.peer.Writes(), (std::vector<Write>{{1, 300, -700}})) << "no band in mode 1; minimum not less one";

  rig.peer.ClearLog();
  f4p->tempOffRequest[1] = 1;
  f4p->Poll();
  EXPECT_TRUE(rig.peer.Writes().empty()) << "an off request is only acknowledged";
  EXPECT_EQ(f4p->tempOffRequest[1], 0);

  f4p->controlModeRequest = 0;
  f4p->Poll();
  EXPECT_EQ(WritesTo(rig.peer.Writes(), 1141), (std::vector<Write>{{1, 1141, 5}}));
  EXPECT_EQ(f4p->controlMode, 0);
  EXPECT_EQ(f4p->errorCount, 0);
}

// The band registers never get a low above the last high or a high below the last low,
// however far the set point jumps.
TEST_F(F4P, CascadeBandNeverCrossesItself) {
  auto f4p = Started(1);
  std::optional<int> low = rig.peer.Get(1, 1926), high = rig.peer.Get(1, 1927);
  ASSERT_EQ(*low, 210);
  ASSERT_EQ(*high, 250);
  const auto check = [&](const char* step) {
    for (const Write& w : rig.peer.Writes()) {
      if (w.reg == 1926) {
        if (high) {
          EXPECT_LT(w.value, *high) << step;
        }
        low = w.value;
      } else if (w.reg == 1927) {
        if (low) {
          EXPECT_GT(w.value, *low) << step;
        }
        high = w.value;
      }
    }
    rig.peer.ClearLog();
  };
  struct Step {
    float sp, deviation;
    int low, high;  // where the band settles, tenths
  };
  // Band is set point ± |deviation| in tenths, at least 5 each side: 100.0 and 1.0 give 990..1010,
  // a deviation of -3.0 acts as 3.0, and 0.1 or 0.0 still give ±5.
  const Step steps[] = {{23.0f, 2.0f, 210, 250}, {100.0f, 1.0f, 990, 1010}, {-50.0f, 0.1f, -505, -495},
                        {-50.0f, -3.0f, -530, -470}, {60.0f, 0.0f, 595, 605}};
  for (const Step& s : steps) {
    f4p->tempSPRequest = s.sp;
    f4p->tempDeviation = s.deviation;
    // Two polls per step give the band the time to settle before its ends are compared.
    f4p->Poll();
    f4p->Poll();
    check("step");
    EXPECT_EQ(rig.peer.Get(1, 1926), s.low) << s.sp;
    EXPECT_EQ(rig.peer.Get(1, 1927), s.high) << s.sp;
  }
  EXPECT_EQ(f4p->errorCount, 0);
}

// With 179.5 and 2.0 the band would be 1775..1815; without cascade its high end stops at 1800.
TEST_F(F4P, WithoutCascadeTheBandStaysInsideTheRange) {
  auto f4p = Started(0);
  f4p->tempSPRequest = 179.5f;
  f4p->tempDeviation = 2.0f;
  f4p->Poll();
  f4p->Poll();
  EXPECT_EQ(rig.peer.Get(1, 1926), 1775);
  EXPECT_EQ(rig.peer.Get(1, 1927), 1800);
}

// The read overwrites pidP[4] with the table's 0.0; only two 55-register blocks are read, and the
// 13 writes end with (1, 25, 0) and include neither 2500 nor 1926.
TEST_F(F4P, PidTableHasNoActiveSetAndNoCascade) {
  auto f4p = rig.Make<CWatlowF4P>(1);
  f4p->pidP[4] = 5.0f;
  f4p->ReadPid();
  EXPECT_FLOAT_EQ(f4p->pidP[4], 0.0f);
  EXPECT_EQ(rig.peer.Requests(), (std::vector<Request>{{1, kRead, 2600, 55}, {1, kRead, 500, 55}}));
  rig.peer.ClearLog();
  f4p->WritePid();
  const auto writes = rig.peer.Writes();
  ASSERT_EQ(writes.size(), 13u);
  EXPECT_EQ(writes.back(), (Write{1, 25, 0}));
  EXPECT_TRUE(WritesTo(writes, 2500).empty());
  EXPECT_TRUE(WritesTo(writes, 1926).empty());
}

}  // namespace
}  // namespace kelvora::test
