#pragma once
// One Watlow F4P: temperature only, no events. Its cascade band (registers 1926/1927)
// is set from the segment's deviation around the set point, and its mode register is
// 1141; it decides its steps on the requested control mode.
#include "controllers/watlow/WatlowF4Family.h"

namespace kelvora::controllers {

class CWatlowF4P final : public watlow::CWatlowF4Family {
 public:
  explicit CWatlowF4P(const ControllerContext& context);

 private:
  void WriteTemperatureSetPoints(modbus::RtuClient& client, bool forced) override;
  void ReadSetPointsBack(modbus::RtuClient& client) override;
  void WriteControlMode(modbus::RtuClient& client) override;
  bool InitialiseOnFirstPoll(modbus::RtuClient& client) override;
  void WriteCascadeBand(modbus::RtuClient& client);

  // The band last written, in degrees.
  float lastLow_ = 0;
  float lastHigh_ = 0;
};

}  // namespace kelvora::controllers
