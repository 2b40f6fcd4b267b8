#pragma once
// A Watlow F4 controller (or two, at addresses 1 and 2) on the far end of a
// pseudo-terminal: a register model served by libmodbus in RTU server mode. The driver
// under test opens path() through the normal serial transport. The peer records every
// request and write, and can be told to stay silent or to answer with a broken frame.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/LinePace.h"
#include "support/Pty.h"

struct _modbus;
struct _modbus_mapping_t;

namespace kelvora::test {

class WatlowPeer {
 public:
  enum class Fault {
    None,
    Silent,       // no reply at all
    WrongCrc,     // the right reply with its last CRC byte flipped
    WrongCount,   // the right reply with a byte-count byte two too large (CRC made to match)
    Exception,    // exception 3 (illegal data value), built by libmodbus
    WrongSlave,   // the right reply from address 7 (CRC made to match)
  };
  struct Request {
    int slave;
    int function;
    int start;
    int count;  // registers read or written; 1 for function 6
    bool operator==(const Request&) const = default;
  };
  struct Write {
    int slave;
    int reg;
    std::int16_t value;
    bool operator==(const Write&) const = default;
  };

  // Registers 0..kRegisterCount-1 exist on every address served.
  static constexpr int kRegisterCount = 2700;

  // Serves the given addresses with the default F4 model and starts its thread.
  explicit WatlowPeer(std::initializer_list<int> slaves = {1});
  ~WatlowPeer();
  WatlowPeer(const WatlowPeer&) = delete;
  WatlowPeer& operator=(const WatlowPeer&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // The device the driver opens ("Comm Device").
  const std::string& path() const { return pty_.slavePath(); }

  void Set(int slave, int reg, std::int16_t value);
  std::int16_t Get(int slave, int reg) const;

  std::vector<Request> Requests() const;
  std::vector<Write> Writes() const;
  void ClearLog();

  // The next `count` requests (only those starting at `onlyRegister` when it is given)
  // get `fault`. With `goodReplyAfter` set, the right reply follows each broken one
  // after that delay (a late reply behind line noise).
  void InjectFault(Fault fault, int count = 1,
                   std::chrono::milliseconds goodReplyAfter = std::chrono::milliseconds(-1),
                   int onlyRegister = -1);
  // Silent for every request until switched back.
  void SetSilent(bool silent) { silent_ = silent; }
  // For a PacedLine on the driver's side.
  LinePace& pace() { return pace_; }

  void Stop();

 private:
  void Serve();
  std::size_t FrameLength(const std::string& buffer) const;
  void Handle(const std::string& frame);
  std::string RightReply(const std::vector<std::uint8_t>& request);
  void SendRaw(std::string_view bytes);
  void Sent(int replyBytes);
  void HoldSecondLoopSetPoint(int slave);

  PtyPair pty_;
  std::string error_;
  _modbus* ctx_ = nullptr;
  std::map<int, _modbus_mapping_t*> mappings_;
  mutable std::mutex mutex_;  // guards mappings_ contents, the logs and the fault plan
  std::vector<Request> requests_;
  std::vector<Write> writes_;
  Fault fault_ = Fault::None;
  int faultCount_ = 0;
  int faultRegister_ = -1;
  std::chrono::milliseconds goodReplyAfter_{-1};
  std::atomic<bool> silent_{false};
  std::atomic<bool> stop_{false};
  LinePace pace_;
  std::thread thread_;
};

}  // namespace kelvora::test
