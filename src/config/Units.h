#pragma once
// Engineering units: the operator's choice of shown units for six quantities and the
// factor set that converts between shown values and the base units of the hardware
// (°C, % RH, G, in/s, in, G²/Hz). base = shown x factor - offset; shown = (base +
// offset) / factor; only temperature has an offset.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora::platform { class IniFile; }

namespace kelvora::config {

enum class Quantity { Acceleration, Temperature, Humidity, Velocity, SpectralDensity, Displacement };

// The factor set, in the order chamber files store it. Names are Windows-1252 bytes,
// at most 16 characters.
struct UnitFactors {
  double acceleration = 1.0;
  double temperature = 1.0;
  double temperatureOffset = 0.0;
  double humidity = 1.0;
  double velocity = 1.0;
  double spectralDensity = 1.0;
  double displacement = 1.0;
  // acceleration, temperature, humidity, velocity, spectral density, displacement
  std::array<std::string, 6> names{"G", "\xB0" "C", "% RH", "in/s", "G\xB2/Hz", "in"};

  double Factor(Quantity q) const;
  double Offset(Quantity q) const { return q == Quantity::Temperature ? temperatureOffset : 0.0; }
  const std::string& Name(Quantity q) const;
  double ToBase(Quantity q, double shown) const { return shown * Factor(q) - Offset(q); }
  double ToShown(Quantity q, double base) const { return (base + Offset(q)) / Factor(q); }
};

// The same factors and offset (the names aside): converting between them changes nothing.
bool SameFactors(const UnitFactors& a, const UnitFactors& b);

// The [Units] choices.
struct UnitChoices {
  bool useSquareSymbol = true;
  int acceleration = 4;
  int temperature = 0;
  int humidity = 0;
  int velocity = 2;
  int displacement = 2;
  int spectralDensity = 0;
  double customAccelerationConversion = 0.01;
  double customHumidityConversion = 0.01;
  double customVelocityConversion = 0.01;
  double customDisplacementConversion = 0.01;
  double customSpectralDensityConversion = 1.03982e-6;
  std::string customAccelerationUnit = "cm/s\xB2";
  std::string customHumidityUnit = "%";
  std::string customVelocityUnit = "cm/s";
  std::string customDisplacementUnit = "cm";
  std::string customSpectralDensityUnit = "(cm/s\xB2)\xB2/Hz";
};

// Reads every [Units] key in the stored order (custom conversions below 1e-20 become 1.0).
UnitChoices LoadUnits(const platform::IniFile& ini);
UnitFactors ComputeUnitFactors(const UnitChoices& choices);

// The core half of applying a new choice: writes the keys ("%d", "%.16g"; a custom
// conversion below 1e-20 is stored as 1e-20 held in a 32-bit float) and returns the new
// factor set. The caller stops the test and hands old and new sets to every document.
// `written` (when given) becomes false when the settings file refused a write.
UnitFactors ApplyUnitChoices(const platform::IniFile& ini, UnitChoices& choices, bool* written = nullptr);

// The names of one quantity's listed units on the units page, by code (square or plain
// names as "UseSquareSymbol" says). The custom unit, where the quantity has one, takes
// the code after the last of them.
std::vector<std::string> UnitChoiceNames(Quantity q, bool useSquareSymbol);
bool HasCustomUnit(Quantity q);

}  // namespace kelvora::config
