// The line drivers as the program runs them: made by the factory from "Controller
// Type", on their own worker with the real port set-up and time-outs, polling a peer on
// a pseudo-terminal while a poll-done handler keeps the polls going.
#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>

#include "LineDriverFixture.h"
#include "controllers/DriverFactory.h"
#include "platform/Dispatcher.h"

namespace kelvora::test {
namespace {

using namespace std::chrono_literals;

struct FactoryCase {
  int type;
  const char* name;
  int kind;
  bool xonXoff;
  ReplyTable::Entries replies;
  friend void PrintTo(const FactoryCase& c, std::ostream* os) { *os << c.name; }
};

class LineDriversFromFactory : public ::testing::TestWithParam<FactoryCase> {};

TEST_P(LineDriversFromFactory, PollsItsControllerOnItsWorker) {
  const FactoryCase& c = GetParam();
  PtyPair pty;
  ASSERT_TRUE(pty.ok()) << pty.error();
  TestFolder folder;
  folder.WriteIni("[Communication]\nController Type=" + std::to_string(c.type) +
                  "\nComm Device=" + pty.slavePath() + "\n");
  ReplyTable table(c.replies);
  ScriptedPeer peer(pty.masterFd(), table.AsResponder());

  platform::QueueDispatcher dispatcher;
  controllers::ControllerContext context = PtyContext(folder);
  context.dispatcher = &dispatcher;
  controllers::DriverHost host(context);
  int polls = 0;
  controllers::CSerialController* driver = nullptr;
  host.SetPollDoneHandler([&] {
    ++polls;
    // As the run engine does: ask for what the controller holds, then release the poll.
    driver->tempSPRequest = driver->tempSP[0].load();
    driver->humiditySPRequest = driver->humiditySP.load();
    driver->vibrationSPRequest = driver->vibrationSP.load();
    driver->vibrationOffRequest = driver->vibrationOff.load();
    driver->humidityOffRequest = driver->humidityOff.load();
    driver->controlModeRequest = 1;
    driver->pollEvent.Set();
  });
  driver = &host.Create();
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (polls < 3 && std::chrono::steady_clock::now() < deadline) dispatcher.WaitAndDrain(100ms);
  ASSERT_GE(polls, 3);

  EXPECT_EQ(driver->controllerKind, c.kind) << c.name;
  EXPECT_EQ(driver->errorCount, 0) << c.name;
  EXPECT_FLOAT_EQ(driver->tempPV[0], 25.5f) << c.name;
  termios t{};
  ASSERT_TRUE(pty.SlaveSettings(t));
  EXPECT_EQ((t.c_iflag & IXON) != 0, c.xonXoff) << c.name;
  EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.xonXoff) << c.name;
  host.Destroy();
}

// A silent controller costs seconds per exchange; a stop must not wait for them.
TEST_P(LineDriversFromFactory, StopDuringASilentPollReturnsSoon) {
  const FactoryCase& c = GetParam();
  PtyPair pty;
  ASSERT_TRUE(pty.ok()) << pty.error();
  TestFolder folder;
  folder.WriteIni("[Communication]\nController Type=" + std::to_string(c.type) +
                  "\nComm Device=" + pty.slavePath() + "\n");
  ScriptedPeer peer(pty.masterFd(), [](const std::string&) { return std::nullopt; });
  controllers::DriverHost host(PtyContext(folder));
  host.Create();
  ASSERT_TRUE(peer.WaitForReceived(1, 10s));  // the first poll is under way
  const auto start = std::chrono::steady_clock::now();
  host.Destroy();
  // Without the stop, this poll alone would last well over a minute.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    AsciiControllers, LineDriversFromFactory,
    ::testing::Values(
        FactoryCase{1, "Sun Systems", 1, false,
                    {{"ca?", "21.0\r\n2.55+1\r\n40.0\r\n0.0\r\n"}, {"SET1?", "25.00\r\n"},
                     {"SET2?", "40.00\r\n"}, {"SET3?", "NONE\r\n"}, {"PIDA?", "0\r\n"},
                     {"PIDA=0", "OK\r\n"}, {"C1OFF+", "OK\r\n"}, {"C1OFF-", "OK\r\n"},
                     {"C2OFF+", "OK\r\n"}, {"C2OFF-", "OK\r\n"}, {"OUT0:4,0", "OK\r\n"},
                     {"OUT0:5,0", "OK\r\n"}, {"OUT0:6,0", "OK\r\n"}}},
        FactoryCase{0, "JC Systems", 0, false,
                    {{"pr1", "25.5\r\n"}, {"pr2", "24.0\r\n"}, {"pw1", "10\r\n"}, {"pw2", "10\r\n"},
                     {"sp1", "25.0\r\n"}, {"sp2", "25.0\r\n"}, {"aev", "00000000\r\n"},
                     {"RMT SELECT", "OK\r\n"}, {"CH1 M", "OK\r\n"}, {"CH2 P", "OK\r\n"},
                     {"CRM P", "OK\r\n"}}},
        FactoryCase{9, "NavigatorPlus", 9, true,
                    {{"PV01", "+0255\r"}, {"PV02", "+0400\r"}, {"PV03", "+0250\r"},
                     {"MANRSP1R", "+0250\r"}, {"MANRSP2R", "+0400\r"}, {"MANRSP3R", "+0250\r"},
                     {"MANREVAR", "0\r"}}},
        FactoryCase{5, "SystemsPlus", 5, true,
                    {{"read pv 1", "25.5 ok\r"}, {"read pv 2", "25.0 ok\r"},
                     {"read pv 3", "40.0 ok\r"}, {"read setpoint 1", "25.0 ok\r"},
                     {"read setpoint 2", "40.0 ok\r"},
                     {"read events", "false false false false false false ok\r"}}}),
    [](const auto& info) { return std::to_string(info.param.type); });

}  // namespace
}  // namespace kelvora::test
