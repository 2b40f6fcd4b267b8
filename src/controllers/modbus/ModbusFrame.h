#pragma once
// Modbus RTU framing: the CRC, request frames and the checks a reply must pass. Pure
// functions on byte spans, so the reply parser can be fuzzed and tested without a line.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvora::controllers::modbus {

enum FunctionCode : std::uint8_t {
  kReadHoldingRegisters = 3,
  kWriteSingleRegister = 6,
  kWriteMultipleRegisters = 16,
};

// A reply with this bit set in its function byte is an exception reply.
inline constexpr std::uint8_t kExceptionBit = 0x80;
// Largest frame a drain or a reply buffer ever has to hold.
inline constexpr std::size_t kReceiveBufferSize = 513;

// CRC-16 of Modbus RTU: reflected polynomial 0xA001, initial value 0xFFFF, table-driven.
// Sent low byte first.
std::uint16_t Crc16(std::span<const std::uint8_t> bytes);

// The 8-byte request of functions 3 and 6: address, function, register and value (or
// register count) big-endian, CRC low byte first.
std::vector<std::uint8_t> BuildRequest(std::uint8_t slave, std::uint8_t function,
                                       std::uint16_t reg, std::uint16_t value);
// Function 16: address, function, register, count, byte count, the values, CRC.
std::vector<std::uint8_t> BuildWriteMultiple(std::uint8_t slave, std::uint16_t reg,
                                             std::span<const std::uint16_t> values);

// Bytes a reply to a read of `count` registers occupies: address, function, byte count,
// the registers, CRC.
constexpr std::size_t ReadReplySize(std::size_t count) { return 2 * count + 5; }

enum class ReplyCheck {
  Ok,
  Short,        // fewer bytes than the reply needs
  WrongSlave,   // another address answered
  Exception,    // bit 7 of the function byte set
  BadCount,     // byte-count byte is not twice the registers asked for
  BadCrc,
};

// Checks the reply to a read of `count` registers and, when it passes, stores the
// registers in host order in `registers` (which holds at least `count`).
ReplyCheck CheckReadReply(std::span<const std::uint8_t> reply, std::uint8_t slave,
                          std::size_t count, std::span<std::uint16_t> registers);

// Checks the head of the reply to a write. Only the address and the exception bit are
// judged: the controllers' echo CRC is not relied on.
ReplyCheck CheckWriteReply(std::span<const std::uint8_t> reply, std::uint8_t slave);

// Register values are 16-bit signed on these controllers.
constexpr std::int16_t AsSigned(std::uint16_t reg) { return static_cast<std::int16_t>(reg); }

// A scaled value (already multiplied and given its rounding term) to a register: truncated
// towards zero and held inside the 16-bit signed range instead of wrapping.
std::uint16_t ToRegister(double scaled);
// The same truncation as an integer, for comparisons against limits before writing.
int TruncateToRegisterRange(double scaled);

// IEEE single precision over two registers, high word first, each word big-endian.
float FloatFromRegisters(std::uint16_t high, std::uint16_t low);
void FloatToRegisters(float value, std::uint16_t& high, std::uint16_t& low);

}  // namespace kelvora::controllers::modbus
