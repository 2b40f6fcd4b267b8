#include "support/WatlowPeer.h"

#include <modbus.h>

#include <cerrno>
#include <cstring>

namespace kelvora::test {
namespace {

// CRC of the peer's own frames, bit by bit: kept apart from the driver's table-driven
// one so that a fault in either shows up as a rejected frame.
std::uint16_t PeerCrc(const std::uint8_t* bytes, std::size_t size) {
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

void AppendCrc(std::string& frame) {
  const std::uint16_t crc = PeerCrc(reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size());
  frame.push_back(static_cast<char>(crc & 0xFF));
  frame.push_back(static_cast<char>(crc >> 8));
}

int Word(const std::vector<std::uint8_t>& frame, std::size_t at) { return (frame[at] << 8) | frame[at + 1]; }

// A controller as it stands after power-up in a quiet chamber (tenths of a degree, of a
// percent humidity or of vibration; hundredths of a percent for outputs).
struct Default {
  int reg;
  std::int16_t value;
};
constexpr Default kDefaults[] = {
    {100, 230},    // air temperature 23.0
    {102, 0},      // alarm word 1
    {103, 2500},   // heat output 25 %
    {104, 450},    // second loop process value 45.0
    {106, 0},      // alarm word 2
    {107, 0},      // cool output
    {108, 225},    // product temperature 22.5
    {111, 1234},   // second loop output 12.34 %
    {300, 230},    // set point 23.0
    {316, 450},    // second loop set point held 45.0
    {319, 450},    // second loop set point written
    {602, -700}, {603, 1800},   // air loop range -70.0 .. 180.0
    {612, 0},    {613, 1000},   // second loop range 0 .. 100.0
    {622, -700}, {623, 1800},   // product loop range
    {1141, 5},     // cascade on
    {1922, 230},   // air set point the cascade derives
};

}  // namespace

WatlowPeer::WatlowPeer(std::initializer_list<int> slaves) {
  if (!pty_.ok()) {
    error_ = pty_.error();
    return;
  }
  // The context only builds and sends replies; it writes to the pseudo-terminal's master
  // side, which it did not open itself.
  ctx_ = modbus_new_rtu(pty_.slavePath().c_str(), 9600, 'N', 8, 1);
  if (ctx_ == nullptr) {
    error_ = std::string("modbus_new_rtu: ") + modbus_strerror(errno);
    return;
  }
  modbus_set_socket(ctx_, pty_.masterFd());
  pace_.SetSender([this](std::string_view bytes) { SendRaw(bytes); });
  for (int slave : slaves) {
    modbus_mapping_t* mapping = modbus_mapping_new(0, 0, kRegisterCount, 0);
    if (mapping == nullptr) {
      error_ = std::string("modbus_mapping_new: ") + modbus_strerror(errno);
      return;
    }
    for (const Default& d : kDefaults) mapping->tab_registers[d.reg] = static_cast<std::uint16_t>(d.value);
    mappings_[slave] = mapping;
  }
  thread_ = std::thread([this] { Serve(); });
}

WatlowPeer::~WatlowPeer() {
  Stop();
  for (auto& [slave, mapping] : mappings_) modbus_mapping_free(mapping);
  if (ctx_ != nullptr) {
    modbus_set_socket(ctx_, -1);  // the pair closes its own descriptors
    modbus_free(ctx_);
  }
}

void WatlowPeer::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void WatlowPeer::Set(int slave, int reg, std::int16_t value) {
  std::lock_guard lock(mutex_);
  mappings_.at(slave)->tab_registers[reg] = static_cast<std::uint16_t>(value);
}

std::int16_t WatlowPeer::Get(int slave, int reg) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::int16_t>(mappings_.at(slave)->tab_registers[reg]);
}

std::vector<WatlowPeer::Request> WatlowPeer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<WatlowPeer::Write> WatlowPeer::Writes() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

void WatlowPeer::ClearLog() {
  std::lock_guard lock(mutex_);
  requests_.clear();
  writes_.clear();
}

void WatlowPeer::InjectFault(Fault fault, int count, std::chrono::milliseconds goodReplyAfter,
                             int onlyRegister) {
  std::lock_guard lock(mutex_);
  fault_ = fault;
  faultCount_ = count;
  goodReplyAfter_ = goodReplyAfter;
  faultRegister_ = onlyRegister;
}

void WatlowPeer::Serve() {
  std::string buffer;
  while (!stop_) {
    // Frames are told apart by their function code, so what has arrived is taken at once.
    std::string bytes = pty_.Read(512, std::chrono::milliseconds(20), std::chrono::milliseconds(0));
    if (bytes.empty()) {
      // A frame cut short stays incomplete: a real controller discards it after the gap.
      pace_.Consumed(buffer.size());
      buffer.clear();
      continue;
    }
    buffer += bytes;
    for (;;) {
      const std::size_t length = FrameLength(buffer);
      if (length == 0 || buffer.size() < length) break;
      Handle(buffer.substr(0, length));
      buffer.erase(0, length);
      pace_.Consumed(length);
    }
  }
}

// Frame length from the function code: 8 for functions 3 and 6, 9 + byte count for
// 16; 0 while too little has arrived to tell. Anything else is line noise and skipped.
std::size_t WatlowPeer::FrameLength(const std::string& buffer) const {
  if (buffer.size() < 2) return 0;
  const auto function = static_cast<std::uint8_t>(buffer[1]);
  if (function == MODBUS_FC_READ_HOLDING_REGISTERS || function == MODBUS_FC_WRITE_SINGLE_REGISTER) return 8;
  if (function == MODBUS_FC_WRITE_MULTIPLE_REGISTERS) {
    return buffer.size() < 7 ? 0 : 9 + static_cast<std::uint8_t>(buffer[6]);
  }
  return buffer.size();
}

void WatlowPeer::Handle(const std::string& text) {
  const std::vector<std::uint8_t> frame(text.begin(), text.end());
  if (frame.size() < 8) return;
  const std::uint16_t crc = static_cast<std::uint16_t>(frame[frame.size() - 2] | (frame[frame.size() - 1] << 8));
  if (PeerCrc(frame.data(), frame.size() - 2) != crc) return;  // a controller ignores a bad frame
  const int slave = frame[0];
  const int function = frame[1];

  Fault fault = Fault::None;
  std::chrono::milliseconds goodReplyAfter{-1};
  std::vector<Write> received;
  {
    std::lock_guard lock(mutex_);
    if (mappings_.count(slave) == 0) return;  // not an address served here
    const int start = Word(frame, 2);
    const int count = function == MODBUS_FC_WRITE_SINGLE_REGISTER ? 1 : Word(frame, 4);
    requests_.push_back({slave, function, start, count});
    if (function == MODBUS_FC_WRITE_SINGLE_REGISTER) {
      received.push_back({slave, start, static_cast<std::int16_t>(Word(frame, 4))});
    } else if (function == MODBUS_FC_WRITE_MULTIPLE_REGISTERS) {
      for (int i = 0; i < count && 7 + 2 * i + 1 < static_cast<int>(frame.size()) - 2; ++i) {
        received.push_back({slave, start + i, static_cast<std::int16_t>(Word(frame, 7 + 2 * i))});
      }
    }
    writes_.insert(writes_.end(), received.begin(), received.end());
    if (faultCount_ > 0 && (faultRegister_ < 0 || faultRegister_ == start)) {
      fault = fault_;
      goodReplyAfter = goodReplyAfter_;
      --faultCount_;
    }
  }
  if (silent_ || fault == Fault::Silent) return;

  std::unique_lock lock(mutex_);
  modbus_set_slave(ctx_, slave);
  if (fault == Fault::None) {
    Sent(modbus_reply(ctx_, frame.data(), static_cast<int>(frame.size()), mappings_[slave]));
    HoldSecondLoopSetPoint(slave);
    return;
  }
  if (fault == Fault::Exception) {
    Sent(modbus_reply_exception(ctx_, frame.data(), MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE));
    return;
  }
  std::string broken = RightReply(frame);
  if (fault == Fault::WrongCrc) {
    broken.back() = static_cast<char>(broken.back() ^ 0x5A);
  } else {
    broken.resize(broken.size() - 2);
    if (fault == Fault::WrongSlave) broken[0] = 7;
    if (fault == Fault::WrongCount && function == MODBUS_FC_READ_HOLDING_REGISTERS) {
      broken[2] = static_cast<char>(broken[2] + 2);
    }
    AppendCrc(broken);
  }
  SendRaw(broken);
  if (goodReplyAfter.count() >= 0 && !pace_.Attached()) {
    lock.unlock();
    std::this_thread::sleep_for(goodReplyAfter);
    lock.lock();
    Sent(modbus_reply(ctx_, frame.data(), static_cast<int>(frame.size()), mappings_[slave]));
  } else {
    // The write itself arrived intact; only its answer is spoilt (or late).
    for (const Write& w : received) {
      if (w.reg < kRegisterCount) mappings_[slave]->tab_registers[w.reg] = static_cast<std::uint16_t>(w.value);
    }
    if (goodReplyAfter.count() >= 0) pace_.Hold(RightReply(frame));
  }
  HoldSecondLoopSetPoint(slave);
}

// The F4 takes the second loop's set point at 319 and shows what it holds at 316.
void WatlowPeer::HoldSecondLoopSetPoint(int slave) {
  modbus_mapping_t* mapping = mappings_[slave];
  mapping->tab_registers[316] = mapping->tab_registers[319];
}

// The reply libmodbus would give, built here so that it can be spoilt on purpose.
std::string WatlowPeer::RightReply(const std::vector<std::uint8_t>& request) {
  std::string reply;
  reply.push_back(static_cast<char>(request[0]));
  reply.push_back(static_cast<char>(request[1]));
  if (request[1] == MODBUS_FC_READ_HOLDING_REGISTERS) {
    const int start = Word(request, 2);
    const int count = Word(request, 4);
    reply.push_back(static_cast<char>(2 * count));
    const modbus_mapping_t* mapping = mappings_[request[0]];
    for (int i = 0; i < count; ++i) {
      const std::uint16_t value = start + i < kRegisterCount ? mapping->tab_registers[start + i] : 0;
      reply.push_back(static_cast<char>(value >> 8));
      reply.push_back(static_cast<char>(value & 0xFF));
    }
  } else {
    reply.append(request.begin() + 2, request.begin() + 6);
  }
  AppendCrc(reply);
  return reply;
}

void WatlowPeer::SendRaw(std::string_view bytes) {
  if (pty_.Write(bytes)) pace_.Sent(bytes.size());
}

void WatlowPeer::Sent(int replyBytes) {
  if (replyBytes > 0) pace_.Sent(static_cast<std::size_t>(replyBytes));
}

}  // namespace kelvora::test
