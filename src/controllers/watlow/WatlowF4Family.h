#pragma once
// The Watlow F4 drivers: one or two F4 controllers on one Modbus RTU line. The five
// drivers differ in a variant table (which loops sit where, events, limits, attempts)
// and, for the F4P, in a few overridden poll steps; the poll itself is written once here.
#include <array>
#include <cstdint>
#include <span>

#include "controllers/SerialController.h"
#include "controllers/modbus/ModbusClient.h"
#include "controllers/watlow/WatlowRegisters.h"

namespace kelvora::controllers::watlow {

enum class Loop { None, Vibration, Humidity };

// What the controller at address 2 carries.
enum class SecondController {
  None,
  OneLoop,      // a single loop with its set point at register 300
  TempAndLoop,  // a temperature loop at 300 and a second loop at 319
};

struct Variant {
  int controllerKind;
  int tempChannels;
  int eventCount;            // 8 per controller that carries events
  bool cascadeCapable;       // hasCascade follows useDeviationCascade
  bool forcedPoll;           // every 51st poll writes the set points even when they match
  Loop loop2;                // controller 1's second loop, register 319
  SecondController second;
  Loop secondLoop;           // the controller 2 loop that is not temperature
  modbus::Attempts pidAttempts;
  int initialMin, initialMax;  // limits held until the first poll has read them, tenths
};

class CWatlowF4Family : public CSerialController {
 public:
  void Poll() override;
  void Configure() override;
  void ReadPid() override;
  void WritePid() override;
  void ApplyPid() override;

 protected:
  CWatlowF4Family(const ControllerContext& context, const Variant& variant);

  // Set-point limits of one controller, in tenths as the registers hold them.
  struct Limits {
    std::array<int, 2> spMin{}, spMax{};  // per control mode: [0] product, [1] air
    int loop2Min = 0, loop2Max = 0;
  };

  // The loop fields of the shared record one quantity uses.
  struct LoopFields {
    SharedFloat& pv;
    SharedFloat& output;
    SharedFloat& sp;
    SharedFloat& request;
    SharedInt& off;
    SharedInt& offRequest;
  };

  modbus::RtuClient Client();
  LoopFields Fields(Loop loop);
  bool TwoControllers() const { return variant_.second != SecondController::None; }

  // Poll steps the F4P replaces.
  virtual void WriteTemperatureSetPoints(modbus::RtuClient& client, bool forced);
  virtual void ReadSetPointsBack(modbus::RtuClient& client);
  virtual void WriteControlMode(modbus::RtuClient& client);
  // The first poll's initialisation and limit read; true once the limits are read.
  virtual bool InitialiseOnFirstPoll(modbus::RtuClient& client);

  // Writes the set point of one temperature controller for `mode` unless it matches.
  void WriteTemperatureSetPoint(modbus::RtuClient& client, std::uint8_t slave, int mode,
                                SharedFloat& held, const Limits& limits, bool forced);
  // Limits from the 22 registers at 602 (each minimum one below the range).
  static Limits LimitsFromRangeBlock(std::span<const std::uint16_t> block, int belowRange);

  const Variant variant_;
  std::array<Limits, 2> limits_{};  // per controller
  bool firstPoll_ = true;

 private:
  bool AdvancePollCounter();
  void ReadProcessValues(modbus::RtuClient& client);
  void WriteLoopSetPoint(modbus::RtuClient& client, std::uint8_t slave, std::uint16_t reg,
                         const LoopFields& loop, int minimum, bool forced);
  void WriteEvents(modbus::RtuClient& client);
  void ReadEvents(modbus::RtuClient& client);
  void ReadAlarms(modbus::RtuClient& client);
  void ReadPidPair(modbus::RtuClient& client, std::uint8_t slave, std::uint16_t base, int firstSet);
  void WritePidPair(modbus::RtuClient& client, std::uint8_t slave, std::uint16_t base, int firstSet);
  bool ReadPidSet(modbus::RtuClient& client, std::uint8_t slave, std::uint16_t reg, int set);
  void WritePidSetUnrounded(modbus::RtuClient& client, int set);
  void SaveSettings(modbus::RtuClient& client, std::uint8_t slave);

  int pollCounter_ = 0;
};

}  // namespace kelvora::controllers::watlow
