// CTira against the libmodbus peer at address 17 on a pseudo-terminal, and its alarm texts.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "LineDriverFixture.h"
#include "WatlowRig.h"
#include "controllers/DriverFactory.h"
#include "controllers/Tira.h"
#include "controllers/TiraAlarms.h"
#include "controllers/modbus/ModbusFrame.h"

namespace kelvora::test {
namespace {

using controllers::CTira;
using Request = WatlowPeer::Request;

// Each test gets its own rig with a peer answering at address 17, and a driver made in SetUp once
// the registers hold their values.
class TiraTest : public ::testing::Test {
 protected:
  // extraIni is added to the rig's ini; TiraLogTest uses it to turn on the communication log.
  explicit TiraTest(const std::string& extraIni = "") : rig_(extraIni, {17}) {}

  void SetUp() override {
    ASSERT_TRUE(rig_.peer.ok()) << rig_.peer.error();
    SetFloat(0, 25.5f);   // temperature
    SetFloat(2, 45.0f);   // humidity
    SetFloat(77, 30.0f);  // temperature set point held
    SetFloat(83, 50.0f);  // humidity set point held
    // 0x100 in register 73 marks the temperature loop on with humidity off; register 74 holds the
    // event bits, read back as events 5.
    rig_.peer.Set(17, 73, 0x100);  // temperature loop on, humidity off
    rig_.peer.Set(17, 74, 0x0005);
    // The control block as the controller has it.
    for (int r = 500; r < 516; ++r) rig_.peer.Set(17, r, static_cast<std::int16_t>(r - 400));
    SetFloat(504, 20.0f);
    SetFloat(508, 40.0f);
    driver_ = rig_.Make<CTira>(0);
  }

  // Stores the float as two words, the high word at reg and the low word at reg + 1, the order
  // FloatFromRegisters reads them back in.
  void SetFloat(int reg, float value) {
    std::uint16_t high = 0, low = 0;
    controllers::modbus::FloatToRegisters(value, high, low);
    rig_.peer.Set(17, reg, static_cast<std::int16_t>(high));
    rig_.peer.Set(17, reg + 1, static_cast<std::int16_t>(low));
  }

  // The twelve words of the last block write.
  std::vector<std::uint16_t> BlockWritten() const {
    // The list restarts at every write to register 500, so it holds the words of the last block
    // only.
    std::vector<std::uint16_t> words;
    for (const auto& w : rig_.peer.Writes()) {
      if (w.reg == 500) words.clear();
      words.push_back(static_cast<std::uint16_t>(w.value));
    }
    return words;
  }

  // at() throws when the block is shorter than word + 2.
  float FloatWritten(std::size_t word) const {
    const auto words = BlockWritten();
    return controllers::modbus::FloatFromRegisters(words.at(word), words.at(word + 1));
  }

  WatlowRig rig_;
  std::unique_ptr<CTira> driver_;
};

TEST_F(TiraTest, PollReadsStatusAndWritesTheControlBlock) {
  auto& d = *driver_;
  d.tempSPRequest = 27.5f;
  d.humiditySPRequest = 60.0f;
  d.eventsRequest = 0x00010003;
  d.Poll();
  // One 89-register status read from 0, one 16-register read of the control block, then function
  // 16 writing 12 words back from 500.
  const std::vector<Request> expected{{17, 3, 0, 89}, {17, 3, 500, 16}, {17, 16, 500, 12}};
  EXPECT_EQ(rig_.peer.Requests(), expected);
  EXPECT_FLOAT_EQ(d.tempPV[0], 25.5f);
  EXPECT_FLOAT_EQ(d.humidityPV, 45.0f);
  EXPECT_FLOAT_EQ(d.tempSP[0], 30.0f);
  EXPECT_FLOAT_EQ(d.humiditySP, 50.0f);
  EXPECT_EQ(d.tempOff[0], 0);
  EXPECT_EQ(d.humidityOff, 1);
  EXPECT_EQ(d.events, 5);
  EXPECT_EQ(d.errorCount, 0);
  EXPECT_EQ(d.controllerKind, 10);
  EXPECT_EQ(d.eventCount, 32);

  const auto words = BlockWritten();
  ASSERT_EQ(words.size(), 12u);
  EXPECT_EQ(words[0], 0x301);  // run, both loops on
  // eventsRequest 0x00010003 is split into its low word 3 and its high word 1.
  EXPECT_EQ(words[1], 3);
  EXPECT_EQ(words[2], 1);
  EXPECT_EQ(words[3], 0);
  EXPECT_FLOAT_EQ(FloatWritten(4), 27.5f);
  EXPECT_EQ(words[6], 0);
  EXPECT_EQ(words[7], 0);
  EXPECT_FLOAT_EQ(FloatWritten(8), 60.0f);
  EXPECT_EQ(words[10], 0);
  EXPECT_EQ(words[11], 0);
}

TEST_F(TiraTest, LoopOffKeepsTheHeldSetPointAndDropsItsBit) {
  auto& d = *driver_;
  d.tempSPRequest = 0.0f;
  d.tempOffRequest[0] = d.tempOffRequest[1] = 1;
  d.humiditySPRequest = 70.0f;
  d.Poll();
  auto words = BlockWritten();
  ASSERT_EQ(words.size(), 12u);
  // Dropping the temperature loop clears 0x100 from the command word, 0x301 to 0x201, and the held
  // 20.0 from 504-505 is written instead of the request of 0.
  EXPECT_EQ(words[0], 0x201);
  EXPECT_FLOAT_EQ(FloatWritten(4), 20.0f);  // as read from 504-505
  EXPECT_FLOAT_EQ(FloatWritten(8), 70.0f);

  d.tempOffRequest[0] = d.tempOffRequest[1] = 0;
  // Humidity off drops 0x200, leaving 0x101, and the humidity float comes from the held block
  // rather than from the request.
  d.humidityOffRequest = 1;
  rig_.peer.ClearLog();
  d.Poll();
  words = BlockWritten();
  EXPECT_EQ(words[0], 0x101);
  EXPECT_FLOAT_EQ(FloatWritten(8), 70.0f);  // as read back from 508-509
}

TEST_F(TiraTest, AnyAlarmRegisterMakesTheCommandThree) {
  struct Case {
    int reg;
    int word1;
    int word2;
  };
  // A non-zero value in any of registers 64, 65 or 66 raises the command word to 0x303; 64 feeds
  // alarmWord1, 65 feeds alarmWord2, and 66 changes only the command.
  for (const Case c : {Case{64, 0x8, 0}, Case{65, 0, 0x8}, Case{66, 0, 0}}) {
    for (int r : {64, 65, 66}) rig_.peer.Set(17, r, 0);
    rig_.peer.Set(17, c.reg, 0x8);
    rig_.peer.ClearLog();
    driver_->Poll();
    EXPECT_EQ(BlockWritten().at(0), 0x303) << c.reg;
    EXPECT_EQ(driver_->alarmWord1, c.word1) << c.reg;
    EXPECT_EQ(driver_->alarmWord2, c.word2) << c.reg;
  }
  for (int r : {64, 65, 66}) rig_.peer.Set(17, r, 0);
  rig_.peer.ClearLog();
  driver_->Poll();
  // With all three cleared the command word returns to 0x301.
  EXPECT_EQ(BlockWritten().at(0), 0x301);
}

TEST_F(TiraTest, FailuresCountOncePerExchange) {
  auto& d = *driver_;
  d.Poll();
  // The new temperature is seen only once the peer answers again, at the third poll.
  SetFloat(0, 99.0f);
  rig_.peer.SetSilent(true);
  d.Poll();
  // The status read and the control read fail; without the control block nothing is written.
  EXPECT_EQ(d.errorCount, 2);
  EXPECT_FLOAT_EQ(d.tempPV[0], 25.5f);
  rig_.peer.SetSilent(false);

  // One exception reply to the read of register 500 costs one error, while the status read still
  // takes the new 99.
  rig_.peer.InjectFault(WatlowPeer::Fault::Exception, 1, std::chrono::milliseconds(-1), 500);
  rig_.peer.ClearLog();
  d.Poll();  // the control read is refused: no write
  EXPECT_EQ(d.errorCount, 3);
  EXPECT_FLOAT_EQ(d.tempPV[0], 99.0f);
  for (const auto& r : rig_.peer.Requests()) EXPECT_NE(r.function, 16);
}

class TiraLogTest : public TiraTest {
 protected:
  TiraLogTest() : TiraTest("[System Parameters]\nDebug Communications=1\n") {}
};

TEST_F(TiraLogTest, EveryFrameGoesToTheCommunicationLog) {
  driver_->Poll();
  driver_.reset();  // closes the log
  std::ifstream in(rig_.folder.path() / "debug.txt");
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // text files end lines with CR LF
    lines.push_back(line);
  }
  ASSERT_GE(lines.size(), 12u);
  EXPECT_EQ(lines[0], ">>");
  // "%2x " per byte: address 17, function 3, register 0, count 89, then the CRC.
  EXPECT_EQ(lines[1].substr(0, 18), "11  3  0  0  0 59 ");
  EXPECT_EQ(lines[2], "<<");
  // 0xb2 is 178, the byte count of 89 registers.
  EXPECT_EQ(lines[3].substr(0, 9), "11  3 b2 ");
  int sent = 0;
  for (const auto& l : lines) sent += l == ">>" ? 1 : 0;
  // Three frames: the status read, the control read and the block write.
  EXPECT_EQ(sent, 3);
}

TEST_F(TiraTest, TheFactoryMakesItForTypeTen) {
  // CreateDriver maps type 10 to CTira, and ControllerTypes lists it as available.
  const auto driver = controllers::CreateDriver(10, rig_.context);
  EXPECT_NE(dynamic_cast<CTira*>(driver.get()), nullptr);
  for (const auto& type : controllers::ControllerTypes()) {
    if (type.value == 10) EXPECT_TRUE(type.available);
  }
}

TEST(TiraAlarms, TextsPerBit) {
  using controllers::TiraAlarmString;
  using controllers::TiraAlarmText;
  // Bit n of word 1 names alarm 64.n and bit n of word 2 alarm 65.n; only the lowest set bit is
  // named, and a zero word or a word number other than 1 or 2 gives no text.
  EXPECT_EQ(TiraAlarmText(1, 0b1000), "Power fail   64.3  ");
  EXPECT_EQ(TiraAlarmText(1, 0b1010), "Overload cutout   64.1  ");  // the lowest bit
  EXPECT_EQ(TiraAlarmText(1, 0x8000), "Low stage compressor min oil pressure   64.15  ");
  EXPECT_EQ(TiraAlarmText(2, 1), "Low stage compressor overload cutout   65.0  ");
  EXPECT_EQ(TiraAlarmText(2, 0x8000), "Max intermediate fluid level   65.15  ");
  EXPECT_EQ(TiraAlarmText(1, 0), std::nullopt);
  EXPECT_EQ(TiraAlarmText(3, 1), std::nullopt);
  // Ids from 39000 run bit by bit through words 1 and 2, so 39032 is the first alarm of register
  // 66 and 39043 its last; 39044 and 38999 fall outside.
  EXPECT_EQ(TiraAlarmString(39032), "Min intermediate fluid level   66.0  ");
  EXPECT_EQ(TiraAlarmString(39043), "Smoke detector   66.11  ");
  EXPECT_EQ(TiraAlarmString(39044), std::nullopt);
  EXPECT_EQ(TiraAlarmString(38999), std::nullopt);
  // Each of the first 32 ids has a text ending in two spaces.
  for (int id = 39000; id < 39032; ++id) {
    const auto text = TiraAlarmString(id);
    ASSERT_TRUE(text) << id;
    EXPECT_EQ(text->substr(text->size() - 2), "  ") << id;
  }
}

}  // namespace
}  // namespace kelvora::test
