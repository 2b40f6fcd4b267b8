#pragma once
// Remote control of the running chamber, once a main-cycle tick: the digital inputs of
// the measurement device (a level-driven emergency stop, an edge-driven start/stop and a
// four-bit test number) and the one-line remote-control file, answered in
// "RemoteControl.status" in the data folder. Starts and stops gathered in a tick are
// carried out together at its end.
#include <cstdint>
#include <string>

#include "automation/ChamberControl.h"
#include "automation/RemoteCommand.h"
#include "automation/RemoteSettings.h"
#include "daq/DigitalInputs.h"

namespace kelvora::automation {

inline constexpr const char* kRemoteStatusFileName = "RemoteControl.status";

// Reasons (the test kind is added when they are recorded).
namespace remotecode {
inline constexpr int kInputStart = 0x100A;
inline constexpr int kInputStop = 0x100B;
inline constexpr int kFileStart = 0x100C;
inline constexpr int kFileStop = 0x100D;
inline constexpr int kEmergencyStop = 0x203F;
inline constexpr int kInvalidRemoteTest = 0x2040;
}  // namespace remotecode

class RemoteControl {
 public:
  // Reads the settings and takes the file's modification time, so a command already in
  // the file at start-up is not carried out.
  explicit RemoteControl(ChamberControl& station);

  void SetInputSource(daq::DigitalInputSource* inputs) { inputs_ = inputs; }
  const RemoteSettings& settings() const { return settings_; }
  // The configuration page changed the settings: they take effect at once. A file
  // named anew is taken as it stands, as at start-up.
  void ReloadSettings();

  void ProcessRemoteControl();

 private:
  struct Pending {
    int start = 0;
    int stop = 0;
    bool selectTest = false;
    bool continueRun = false;
  };

  void ProcessInputs(int word, Pending& pending);
  void ProcessFile(Pending& pending);
  std::string Execute(const RemoteCommand& command, Pending& pending);
  void ApplyManual(const RemoteCommand& command);
  void Act(const Pending& pending, int word);
  std::string StatusFilePath() const;

  ChamberControl& chamber_;
  daq::DigitalInputSource* inputs_ = nullptr;
  RemoteSettings settings_;
  int previousWord_ = daq::kNoInputReading;
  std::int64_t lastModified_ = 0;
  bool refusedLogged_ = false;
};

}  // namespace kelvora::automation
