// Modbus RTU framing: the CRC, the request frames and every check a reply must pass.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "controllers/modbus/ModbusFrame.h"

namespace kelvora::controllers::modbus {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The CRC is appended low byte first, as Modbus RTU sends it.
Bytes WithCrc(Bytes frame) {
  const std::uint16_t crc = Crc16(frame);
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  return frame;
}

TEST(ModbusCrc, MatchesPublishedFrames) {
  // Frames as printed in Modbus references, CRC low byte first.
  EXPECT_EQ(BuildRequest(1, kReadHoldingRegisters, 0, 10), (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD}));
  EXPECT_EQ(BuildRequest(1, kReadHoldingRegisters, 0, 1), (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}));
  // The CRC of nothing is its starting value, 0xFFFF.
  EXPECT_EQ(Crc16(Bytes{}), 0xFFFF);
}

TEST(ModbusFrames, RequestsAreBigEndian) {
  const Bytes write = BuildRequest(2, kWriteSingleRegister, 300, static_cast<std::uint16_t>(-123));
  ASSERT_EQ(write.size(), 8u);
  // 300 is 0x012C and -123 is 0xFF85, each high byte first.
  EXPECT_EQ(Bytes(write.begin(), write.begin() + 6), (Bytes{0x02, 0x06, 0x01, 0x2C, 0xFF, 0x85}));
  EXPECT_EQ(Crc16(write), 0) << "a frame with its CRC appended checks to zero";

  const std::uint16_t values[] = {0x0102, 0xA0B0};
  const Bytes multiple = BuildWriteMultiple(17, 500, values);
  // 500 is 0x01F4, followed by two registers, a byte count of 4 and the values high byte first.
  EXPECT_EQ(Bytes(multiple.begin(), multiple.end() - 2),
            (Bytes{17, 16, 0x01, 0xF4, 0x00, 0x02, 0x04, 0x01, 0x02, 0xA0, 0xB0}));
  EXPECT_EQ(Crc16(multiple), 0);
}

struct ReplyCase {
  const char* name;
  Bytes reply;
  ReplyCheck expected;
};

TEST(ModbusFrames, ReadReplyChecks) {
  // Slave 1, function 3 and 4 data bytes: 0x00E6 is 230 and 0xFF85 is -123.
  const Bytes good = WithCrc({1, 3, 4, 0x00, 0xE6, 0xFF, 0x85});
  Bytes badCrc = good;
  badCrc.back() ^= 0x01;
  const ReplyCase cases[] = {
      {"good", good, ReplyCheck::Ok},
      {"empty", {}, ReplyCheck::Short},
      {"cut short", Bytes(good.begin(), good.end() - 1), ReplyCheck::Short},
      {"bad crc", badCrc, ReplyCheck::BadCrc},
      {"count too large", WithCrc({1, 3, 6, 0x00, 0xE6, 0xFF, 0x85}), ReplyCheck::BadCount},
      {"other address", WithCrc({2, 3, 4, 0x00, 0xE6, 0xFF, 0x85}), ReplyCheck::WrongSlave},
      {"exception", WithCrc({1, 0x83, 2}), ReplyCheck::Exception},
  };
  for (const ReplyCase& c : cases) {
    // Both registers are seeded with 0xDEAD so that any write by a rejected check would show.
    std::uint16_t registers[2] = {0xDEAD, 0xDEAD};
    EXPECT_EQ(CheckReadReply(c.reply, 1, 2, registers), c.expected) << c.name;
    if (c.expected == ReplyCheck::Ok) {
      EXPECT_EQ(registers[0], 230);
      EXPECT_EQ(AsSigned(registers[1]), -123);
    } else {
      EXPECT_EQ(registers[0], 0xDEAD) << c.name << ": a rejected reply leaves the registers alone";
    }
  }
}

TEST(ModbusFrames, WriteReplyChecksAddressAndExceptionOnly) {
  // Five bytes pass: a write reply is checked only for length, address and the exception bit, not
  // for its echoed contents.
  EXPECT_EQ(CheckWriteReply(Bytes{1, 6, 1, 0x2C, 0}, 1), ReplyCheck::Ok);
  EXPECT_EQ(CheckWriteReply(Bytes{1, 0x86, 3, 0, 0}, 1), ReplyCheck::Exception);
  EXPECT_EQ(CheckWriteReply(Bytes{2, 6, 1, 0x2C, 0}, 1), ReplyCheck::WrongSlave);
  EXPECT_EQ(CheckWriteReply(Bytes{1}, 1), ReplyCheck::Short);
}

TEST(ModbusFrames, RegisterValuesTruncateAndSaturate) {
  // Fractions are cut toward zero, and out-of-range values are clamped to the int16 range.
  EXPECT_EQ(AsSigned(ToRegister(123.9)), 123);
  EXPECT_EQ(AsSigned(ToRegister(-123.9)), -123);
  EXPECT_EQ(AsSigned(ToRegister(40000.0)), 32767) << "held in range instead of wrapping";
  EXPECT_EQ(AsSigned(ToRegister(-1e30)), -32768);
  // NaN becomes 0.
  EXPECT_EQ(AsSigned(ToRegister(std::numeric_limits<double>::quiet_NaN())), 0);
}

TEST(ModbusFrames, FloatsSpanTwoRegistersHighWordFirst) {
  std::uint16_t high = 0, low = 0;
  FloatToRegisters(25.5f, high, low);
  // 25.5f is 0x41CC0000 in IEEE single precision, split into its high and low words.
  EXPECT_EQ(high, 0x41CC);
  EXPECT_EQ(low, 0x0000);
  EXPECT_EQ(FloatFromRegisters(high, low), 25.5f);
  EXPECT_EQ(FloatFromRegisters(0xC2F6, 0xE979), -123.456f);
}

}  // namespace
}  // namespace kelvora::controllers::modbus
