// The Modbus master on a real serial line discipline, against the libmodbus peer:
// attempts and error counts, the drain and second read, exceptions, stop rules.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <vector>

#include "controllers/modbus/ModbusClient.h"
#include "platform/SerialPortSetup.h"
#include "support/InstantClock.h"
#include "support/PacedLine.h"
#include "support/WatlowPeer.h"

namespace kelvora::controllers::modbus {
namespace {

using namespace std::chrono_literals;
using test::WatlowPeer;
using Fault = WatlowPeer::Fault;

// The tests address slaves 1 and 2 of the peer, and each one starts with a line paced by that
// peer.
class ModbusClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer.ok()) << peer.error();
    platform::PortSettings settings;
    settings.device = peer.path();
    // The real port set-up is wrapped in a PacedLine, so a silent peer costs no read time-out and
    // a reply that was sent cannot time out.
    line = std::make_unique<test::PacedLine>(platform::OpenConfiguredPort(settings), peer.pace());
    ASSERT_TRUE(line->IsOpen());
  }

  RtuClient Client(ClientOptions options = {}) {
    // Every client made here shares the line, stop event, clock and errorCount, so errors add up
    // across the clients of a single test.
    return RtuClient(line.get(), stop, clock, errorCount, std::move(options));
  }

  Outcome ReadAirTemperature(RtuClient& client, Attempts attempts = Attempts::UpToThree) {
    // Reads one register, 100, of slave 1 into value.
    return client.ReadRegisters(1, 100, value, attempts);
  }

  WatlowPeer peer{1, 2};
  std::unique_ptr<platform::SerialLine> line;
  platform::Event stop;
  // It records each pause instead of waiting, so the tests can count pre-send delays.
  test::InstantClock clock;
  std::atomic<int> errorCount{0};
  std::array<std::uint16_t, 1> value{};
};

TEST_F(ModbusClientTest, ReadsAndWritesBothAddressesWithThePauseBeforeEachSend) {
  RtuClient client = Client();
  peer.Set(2, 300, -123);
  std::array<std::uint16_t, 2> r{};
  // Register 300 of slave 2 is read with two registers; r[0] holds the stored -123 as an unsigned
  // register.
  EXPECT_EQ(client.ReadRegisters(2, 300, r, Attempts::One), Outcome::Ok);
  EXPECT_EQ(AsSigned(r[0]), -123);
  EXPECT_EQ(client.WriteRegister(1, 319, static_cast<std::uint16_t>(-5), Attempts::One), Outcome::Ok);
  EXPECT_EQ(peer.Get(1, 319), -5);
  const std::uint16_t block[] = {7, 8, 9};
  EXPECT_EQ(client.WriteRegisters(1, 500, block, Attempts::One), Outcome::Ok);
  EXPECT_EQ(peer.Get(1, 502), 9);
  // A multiple write is logged by the peer as one write for each register, 500 to 502.
  EXPECT_EQ(peer.Writes(), (std::vector<WatlowPeer::Write>{{1, 319, -5}, {1, 500, 7}, {1, 501, 8}, {1, 502, 9}}));
  EXPECT_EQ(errorCount, 0);
  // Three sends, three pauses: the read, the single write and the block write each pause once.
  EXPECT_EQ(clock.Sleeps(), 3);
  EXPECT_EQ(clock.Slept(), 3 * kPreSendDelay);
}

TEST_F(ModbusClientTest, SilenceCostsThreeAttemptsAndOneError) {
  RtuClient client = Client();
  peer.SetSilent(true);
  // Three silent attempts cost one error per failed call, not one per attempt.
  EXPECT_EQ(ReadAirTemperature(client), Outcome::Failed);
  EXPECT_EQ(peer.Requests().size(), 3u);
  EXPECT_EQ(errorCount, 1);
  // With Attempts::One, a single further request is sent and one more error is counted.
  EXPECT_EQ(client.WriteRegister(1, 300, 1, Attempts::One), Outcome::Failed);
  EXPECT_EQ(peer.Requests().size(), 4u);
  EXPECT_EQ(errorCount, 2);
}

// A broken reply is drained and the reply is waited for once more, without a new request.
TEST_F(ModbusClientTest, BrokenReplyIsDrainedAndTheLateReplyTaken) {
  // ClearLog resets the peer's request log so that the count of 1 holds for each fault; errorCount
  // is not reset and stays 0 only because every fault recovers.
  for (Fault fault : {Fault::WrongCrc, Fault::WrongCount, Fault::WrongSlave}) {
    RtuClient client = Client();
    peer.ClearLog();
    peer.Set(1, 100, 231);
    peer.InjectFault(fault, 1, 250ms);
    value[0] = 0;
    EXPECT_EQ(ReadAirTemperature(client), Outcome::Ok) << static_cast<int>(fault);
    EXPECT_EQ(value[0], 231);
    EXPECT_EQ(peer.Requests().size(), 1u);
    EXPECT_EQ(errorCount, 0);
  }
}

TEST_F(ModbusClientTest, BrokenRepliesWithoutALateOneAreRetriedThenCounted) {
  RtuClient client = Client();
  // Three broken replies and no late good one use up all three attempts.
  peer.InjectFault(Fault::WrongCrc, 3);
  EXPECT_EQ(ReadAirTemperature(client), Outcome::Failed);
  EXPECT_EQ(peer.Requests().size(), 3u);
  EXPECT_EQ(errorCount, 1);
  // The line is clean again: the next exchange succeeds at once.
  EXPECT_EQ(ReadAirTemperature(client), Outcome::Ok);
  // The peer answers register 100 with 230.
  EXPECT_EQ(value[0], 230);
  EXPECT_EQ(errorCount, 1);
}

TEST_F(ModbusClientTest, ExceptionReplyFailsTheWriteAndIsDrained) {
  RtuClient client = Client();
  peer.InjectFault(Fault::Exception, 1);
  // The exception fails only the first attempt; the retry succeeds and counts no error.
  EXPECT_EQ(client.WriteRegister(1, 300, 250, Attempts::UpToThree), Outcome::Ok)
      << "the second attempt succeeds";
  EXPECT_EQ(peer.Requests().size(), 2u);
  EXPECT_EQ(errorCount, 0);
  peer.InjectFault(Fault::Exception, 1);
  // With a single attempt the exception fails the call and counts one error.
  EXPECT_EQ(client.WriteRegister(1, 300, 260, Attempts::One), Outcome::Failed);
  EXPECT_EQ(errorCount, 1);
  EXPECT_EQ(ReadAirTemperature(client), Outcome::Ok) << "nothing of the exception is left on the line";
}

TEST_F(ModbusClientTest, TheWholeEightByteEchoIsTakenInOneRead) {
  ClientOptions options;
  // With wholeWriteReply the eight-byte echo is read whole; the read that follows succeeding shows
  // no bytes were left on the line.
  options.wholeWriteReply = true;
  RtuClient client = Client(options);
  EXPECT_EQ(client.WriteRegister(1, 300, 250, Attempts::One), Outcome::Ok);
  EXPECT_EQ(ReadAirTemperature(client), Outcome::Ok);
  EXPECT_EQ(errorCount, 0);
}

TEST_F(ModbusClientTest, StopSendsNothingAndCountsNothingUnlessTheDriverFailsOnStop) {
  // Stop is set before any exchange, so the stop check comes before both the pause and the send.
  stop.Set();
  RtuClient quiet = Client();
  EXPECT_EQ(ReadAirTemperature(quiet), Outcome::Stopped);
  EXPECT_EQ(quiet.WriteRegister(1, 300, 1, Attempts::UpToThree), Outcome::Stopped);
  EXPECT_EQ(errorCount, 0);
  ClientOptions options;
  options.failOnStop = true;
  RtuClient failing = Client(options);
  EXPECT_EQ(ReadAirTemperature(failing, Attempts::One), Outcome::Failed);
  EXPECT_EQ(errorCount, 1);
  // Neither client sent a request, and no pause was taken.
  EXPECT_TRUE(peer.Requests().empty());
  EXPECT_EQ(clock.Sleeps(), 0);
}

TEST_F(ModbusClientTest, ClosedLineFailsAtOnce) {
  // A null line fails without attempts and counts one error, as the closed line does below.
  RtuClient none(nullptr, stop, clock, errorCount);
  EXPECT_EQ(none.ReadRegisters(1, 100, value, Attempts::UpToThree), Outcome::Failed);
  line->Close();
  RtuClient closed = Client();
  EXPECT_EQ(closed.WriteRegister(1, 300, 1, Attempts::One), Outcome::Failed);
  EXPECT_EQ(errorCount, 2);
  EXPECT_EQ(clock.Sleeps(), 0);
}

TEST_F(ModbusClientTest, FramesGoToTheLog) {
  std::vector<std::pair<FrameDirection, std::size_t>> logged;
  ClientOptions options;
  options.log = [&](FrameDirection d, std::span<const std::uint8_t> f) { logged.emplace_back(d, f.size()); };
  RtuClient client = Client(options);
  EXPECT_EQ(ReadAirTemperature(client), Outcome::Ok);
  // The request is 8 bytes: address, function, start, count and CRC. The one-register reply is 7:
  // address, function, byte count, two data bytes and CRC.
  EXPECT_EQ(logged, (std::vector<std::pair<FrameDirection, std::size_t>>{
                        {FrameDirection::Sent, 8}, {FrameDirection::Received, 7}}));
}

}  // namespace
}  // namespace kelvora::controllers::modbus
