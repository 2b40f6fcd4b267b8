#pragma once
// What the big display's eight tiles show: for each a channel (-1 the controller,
// 0..15 a channel), a quantity (temperature, vibration, humidity) and a kind (process
// value, set point, output); their stored form under "Big Display"; their labels and
// values. No widgets here, so the rules are tested on their own.
#include <array>
#include <cstdint>
#include <string>

namespace kelvora::platform { class MachineStore; }
namespace kelvora::config { struct UnitFactors; }
namespace kelvora::chamber { class CChamberDoc; class RunEngine; }

namespace kelvora::ui {

inline constexpr int kBigDisplayTiles = 8;
inline constexpr int kControllerChannel = -1;

enum BigQuantity : int { kBigTemperature = 0, kBigVibration = 1, kBigHumidity = 2 };
enum BigKind : int { kBigProcessValue = 0, kBigSetPoint = 1, kBigOutput = 2 };

struct BigDisplaySettings {
  std::array<std::int32_t, kBigDisplayTiles> channel{};
  std::array<std::int32_t, kBigDisplayTiles> quantity{};
  std::array<std::int32_t, kBigDisplayTiles> kind{};
};

// "Big Display" values "Channels", "Parameter 1", "Parameter 2": 32 bytes each. A
// missing or short value reads as zeros; a channel outside -1..15, a quantity or kind
// outside 0..2 becomes 0.
BigDisplaySettings LoadBigDisplaySettings(const platform::MachineStore& store);
bool SaveBigDisplaySettings(const platform::MachineStore& store, const BigDisplaySettings& settings);

// "%s %s %s (%s)": the channel's label, the quantity name, the kind name and the unit
// ("%" for outputs). Windows-1252 bytes like the labels and units it is made of.
std::string BigDisplayLabel(const chamber::CChamberDoc& doc, const config::UnitFactors& units,
                            int channel, int quantity, int kind);

// The tile's value in shown units; the engine may be null (no live run: set points
// come from the demand curve at the current sample).
float BigDisplayValue(const chamber::CChamberDoc& doc, const chamber::RunEngine* engine,
                      int channel, int quantity, int kind);

}  // namespace kelvora::ui
