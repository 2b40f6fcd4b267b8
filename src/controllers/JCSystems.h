#pragma once
// A pair of JC Systems controllers on one line: unit 1 runs the product and air
// temperature loops, unit 2 vibration (loop 1) and humidity (loop 2). Replies end
// with LF; "?" is the controllers' refusal.
#include <string>
#include <string_view>

#include "controllers/LineController.h"

namespace kelvora::controllers {

class CJCSystems final : public CLineController {
 public:
  explicit CJCSystems(const ControllerContext& context) : CLineController(context) {}
  // Stops the worker while this driver's own state still exists.
  ~CJCSystems() override { Stop(); }

  void Poll() override;
  void OpenPort() override;
  void Configure() override;
  void ReadPid() override;
  void WritePid() override;
  void ApplyPid() override;
  // The line reader: one reply line, or "?\n" when none came.
  std::string Read() override;

 private:
  struct Loop;
  void SelectUnit(int unit);
  void SelectRemote();
  void RemoteOnUnit(int unit);
  void ReturnToLocal();
  // One command and its reply line.
  std::string Ask(std::string_view command);
  void ReadValue(std::string_view command, SharedFloat& into);
  void WriteSetPoint(const Loop& loop);
  void ReadSetPoint(const Loop& loop);
  void ReadEvents();
  void WriteEvents();
  void SyncControlMode();
  // PID parameters of the selected PID set; false when a read failed (counted).
  bool ReadPidSet(SharedFloat& p, SharedFloat& i, SharedFloat& d);
  void WritePidSet(float p, float i, float d);

  int remoteSelected_ = 0;  // the remote (1) / local (0) state last sent
};

}  // namespace kelvora::controllers
