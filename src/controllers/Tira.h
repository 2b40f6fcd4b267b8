#pragma once
// Tira chamber controller: temperature and humidity over Modbus RTU at address 17, 32-bit
// float registers, one status read and one block write of the control registers per
// poll. Alarm bits map to texts through TiraAlarms.h.
#include <cstdint>
#include <memory>

#include "controllers/CommLog.h"
#include "controllers/SerialController.h"
#include "controllers/modbus/ModbusClient.h"

namespace kelvora::controllers {

class CTira final : public CSerialController {
 public:
  explicit CTira(const ControllerContext& context);
  ~CTira() override;

  void Poll() override;
  void Configure() override;

 private:
  modbus::RtuClient Client();
  // Reads the status block; false when the exchange failed (counted).
  bool ReadStatus();
  // Reads the control block, sets it to what the run engine wants and writes it back.
  void WriteControl();

  std::unique_ptr<CommLog> log_;  // "debug.txt" when "Debug Communications" is set
  std::uint16_t thirdAlarmRegister_ = 0;
};

}  // namespace kelvora::controllers
