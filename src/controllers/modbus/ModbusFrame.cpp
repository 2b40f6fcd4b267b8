/*
 * Builds Modbus RTU request frames and checks replies on plain byte spans, with no access to a
 * line. Frames are assembled word by word in big-endian order, and AppendCrc closes each one with
 * the table-driven CRC, low byte first. CheckReadReply and CheckWriteReply judge a reply, and for
 * reads they also unpack the registers. The remaining helpers convert between scaled values or
 * floats and 16-bit register words.
 */
#include "controllers/modbus/ModbusFrame.h"

#include <array>
#include <bit>
#include <cmath>
#include <limits>

namespace kelvora::controllers::modbus {
namespace {

// Entry i is the CRC register after byte i is shifted through eight rounds of the reflected
// polynomial. Crc16 then needs one lookup per byte instead of eight shifts. The table is built at
// compile time.
constexpr std::array<std::uint16_t, 256> MakeCrcTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    std::uint16_t crc = static_cast<std::uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    table[i] = crc;
  }
  return table;
}

constexpr auto kCrcTable = MakeCrcTable();

// High byte first, as every word in a request is sent.
void AppendWord(std::vector<std::uint8_t>& frame, std::uint16_t word) {
  frame.push_back(static_cast<std::uint8_t>(word >> 8));
  frame.push_back(static_cast<std::uint8_t>(word & 0xFF));
}

// Covers every byte appended so far, so it must be the last append.
void AppendCrc(std::vector<std::uint8_t>& frame) {
  const std::uint16_t crc = Crc16(frame);
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
}

}  // namespace

// An empty span gives the initial value 0xFFFF.
std::uint16_t Crc16(std::span<const std::uint8_t> bytes) {
  std::uint16_t crc = 0xFFFF;
  for (std::uint8_t byte : bytes) {
    crc = static_cast<std::uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ byte) & 0xFF]);
  }
  return crc;
}

std::vector<std::uint8_t> BuildRequest(std::uint8_t slave, std::uint8_t function,
                                       std::uint16_t reg, std::uint16_t value) {
  // Example: slave 1, function 3, register 0 and count 2 give 01 03 00 00 00 02 followed by the
  // two CRC bytes.
  std::vector<std::uint8_t> frame{slave, function};
  frame.reserve(8);
  AppendWord(frame, reg);
  AppendWord(frame, value);
  AppendCrc(frame);
  return frame;
}

std::vector<std::uint8_t> BuildWriteMultiple(std::uint8_t slave, std::uint16_t reg,
                                             std::span<const std::uint16_t> values) {
  std::vector<std::uint8_t> frame{slave, kWriteMultipleRegisters};
  // The reserve covers 7 header bytes, the values and 2 CRC bytes. The byte-count byte holds twice
  // the value count, which fits in one byte only up to 127 values.
  frame.reserve(9 + 2 * values.size());
  AppendWord(frame, reg);
  AppendWord(frame, static_cast<std::uint16_t>(values.size()));
  frame.push_back(static_cast<std::uint8_t>(2 * values.size()));
  for (std::uint16_t value : values) AppendWord(frame, value);
  AppendCrc(frame);
  return frame;
}

ReplyCheck CheckReadReply(std::span<const std::uint8_t> reply, std::uint8_t slave,
                          std::size_t count, std::span<std::uint16_t> registers) {
  const std::size_t size = ReadReplySize(count);
  // The exception bit is tested before the length, because an exception reply is shorter than a
  // read reply and would otherwise be reported as Short.
  if (reply.size() >= 2 && (reply[1] & kExceptionBit)) return ReplyCheck::Exception;
  if (reply.size() < size) return ReplyCheck::Short;
  // Example for count 2: size is 9, the registers are in bytes 3 to 6, and the CRC is in bytes 7
  // and 8 with its low byte first. Any bytes past `size` are ignored.
  const std::uint16_t received = static_cast<std::uint16_t>(reply[size - 2] | (reply[size - 1] << 8));
  if (Crc16(reply.first(size - 2)) != received) return ReplyCheck::BadCrc;
  if (reply[2] != 2 * count) return ReplyCheck::BadCount;
  // Checked after the CRC: with a sound CRC another address really did answer, which on
  // a shared line must not pass as this controller's values.
  if (reply[0] != slave) return ReplyCheck::WrongSlave;
  if (registers.size() < count) return ReplyCheck::Short;
  for (std::size_t i = 0; i < count; ++i) {
    registers[i] = static_cast<std::uint16_t>((reply[3 + 2 * i] << 8) | reply[4 + 2 * i]);
  }
  return ReplyCheck::Ok;
}

ReplyCheck CheckWriteReply(std::span<const std::uint8_t> reply, std::uint8_t slave) {
  // Two bytes are all this check needs.
  if (reply.size() < 2) return ReplyCheck::Short;
  if (reply[1] & kExceptionBit) return ReplyCheck::Exception;
  if (reply[0] != slave) return ReplyCheck::WrongSlave;
  return ReplyCheck::Ok;
}

int TruncateToRegisterRange(double scaled) {
  constexpr double kMin = std::numeric_limits<std::int16_t>::min();
  constexpr double kMax = std::numeric_limits<std::int16_t>::max();
  // NaN gives 0, and values at or beyond the ends give -32768 or 32767. So 40000.7 gives 32767 and
  // -12.9 gives -12.
  if (std::isnan(scaled)) return 0;
  if (scaled <= kMin) return static_cast<int>(kMin);
  if (scaled >= kMax) return static_cast<int>(kMax);
  return static_cast<int>(scaled);  // truncates towards zero
}

std::uint16_t ToRegister(double scaled) {
  // A negative value becomes its two's-complement word: -12 gives 0xFFF4.
  return static_cast<std::uint16_t>(static_cast<std::int16_t>(TruncateToRegisterRange(scaled)));
}

float FloatFromRegisters(std::uint16_t high, std::uint16_t low) {
  // Example: high 0x4120 and low 0x0000 give 10.0f.
  return std::bit_cast<float>((static_cast<std::uint32_t>(high) << 16) | low);
}

void FloatToRegisters(float value, std::uint16_t& high, std::uint16_t& low) {
  // The inverse of FloatFromRegisters: 10.0f gives high 0x4120 and low 0x0000.
  const auto bits = std::bit_cast<std::uint32_t>(value);
  high = static_cast<std::uint16_t>(bits >> 16);
  low = static_cast<std::uint16_t>(bits & 0xFFFF);
}

}  // namespace kelvora::controllers::modbus
