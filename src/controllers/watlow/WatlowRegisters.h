#pragma once
// The Watlow F4 Modbus register map as the drivers use it. Temperatures, humidity,
// vibration and proportional bands are signed tenths; output percents, integral and
// derivative are signed hundredths.
#include <cstdint>

namespace kelvora::controllers::watlow {

// Modbus addresses of the controllers on the line.
inline constexpr std::uint8_t kController1 = 1;
inline constexpr std::uint8_t kController2 = 2;

enum Register : std::uint16_t {
  kRegSaveSettings = 25,        // written 0 after a PID table write: the controller stores it
  kRegProcessBlock = 100,       // start of the process-value block
  kRegAirPV = 100,              // input 1: air temperature, tenths
  kRegAlarmWord1 = 102,         // alarm state of loop 1
  kRegHeatOutput = 103,         // loop 1 heat output, hundredths of a percent
  kRegLoop2PV = 104,            // input 2: vibration or humidity, tenths
  kRegAlarmWord2 = 106,         // alarm state of loop 2
  kRegCoolOutput = 107,         // loop 1 cool output, hundredths of a percent
  kRegProductPV = 108,          // input 3: product temperature, tenths
  kRegLoop2Output = 111,        // loop 2 output, hundredths of a percent
  kRegF4PFirstPollInit = 200,   // F4P only: controller setting written 1 on the first poll
  kRegSetPoint = 300,           // loop 1 set point, tenths
  kRegLoop2SetPointHeld = 316,  // loop 2 set point as the controller holds it, tenths
  kRegLoop2SetPoint = 319,      // loop 2 set point to write, tenths
  kRegPidSet3Base = 500,        // PID sets 2 and 3 (500 and 550): P, I, D at +0, +2, +4
  kRegAirRangeLow = 602,        // input 1 range, tenths; the lowest set point is one below
  kRegAirRangeHigh = 603,
  kRegFirstPollInit606 = 606,   // controller setting written 1 on the first poll
  kRegLoop2RangeLow = 612,      // input 2 range
  kRegLoop2RangeHigh = 613,
  kRegFirstPollInit616 = 616,   // controller setting written 1 on the first poll
  kRegProductRangeLow = 622,    // input 3 range
  kRegProductRangeHigh = 623,
  kRegFirstPollInit626 = 626,   // controller setting written 1 on the first poll
  kRegFirstPollInit901 = 901,   // controller setting written 1 on the first poll
  kRegF4PControlMode = 1141,    // F4P: 5 cascade on (mode 0), 0 off (mode 1)
  kRegCascadeAirSetPoint = 1922,// air set point the cascade loop derives, tenths
  kRegControlMode = 1925,       // 0 for air control; 2 cascade on the product, 1 product without cascade
  kRegCascadeLow = 1926,        // cascade: lowest air set point below the product's, tenths (negative)
  kRegCascadeHigh = 1927,       // cascade: highest air set point above the product's, tenths
  kRegEventOutput0 = 2000,      // event output k at 2000 + 10k: 1 on, 0 off
  kRegEventOutput4 = 2040,
  kRegActivePid = 2500,         // working PID: P, I, D at +0, +2, +4
  kRegPidSet1Base = 2600,       // PID sets 0 and 1 (2600 and 2650): P, I, D at +0, +2, +4
};

// Blocks the drivers read in one request.
inline constexpr int kSetPointBlockSize = 20;  // from kRegSetPoint
inline constexpr int kRangeBlockSize = 22;     // from kRegAirRangeLow

// Distance between two event outputs and between two PID sets of a pair.
inline constexpr std::uint16_t kEventStride = 10;
inline constexpr std::uint16_t kPidSetStride = 50;
inline constexpr int kEventsPerController = 8;

}  // namespace kelvora::controllers::watlow
