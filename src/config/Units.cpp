/*
 * Turns the [Units] choices into conversion factors and unit names. LoadUnits reads each code with
 * its custom conversion and name. ComputeUnitFactors maps each code to a row of the tables below,
 * or, for the code just after a table, to the custom conversion scaled into the base unit.
 * ApplyUnitChoices writes the choices back and recomputes the factors, and UnitChoiceNames lists
 * the same rows for the units page. Table order is code order, so reordering rows changes what
 * every stored code means.
 */
#include "config/Units.h"

#include "platform/IniFile.h"
#include "platform/Text.h"

namespace kelvora::config {

namespace {

constexpr char kSection[] = "Units";
// Unit names are fields of 16 characters plus a terminating zero.
constexpr std::size_t kNameBuffer = 17;
// Smallest custom conversion kept; anything below (zero, negative, unreadable) is replaced.
constexpr double kSmallestConversion = 1e-20;

// Reference factors: one m/s² in G, one m/s (or m) in inches.
constexpr double kMetresPerSecondSquaredInG = 0.101971621298;
constexpr double kMetreInInches = 39.37007874;

// One listed unit: its name with and without the square symbol, and its factor in base units per
// shown unit.
struct UnitRow {
  const char* square;
  const char* plain;
  double factor;
};

constexpr UnitRow kAcceleration[] = {
    {"m/s\xB2", "m/s^2", kMetresPerSecondSquaredInG},
    {"mm/s\xB2", "mm/s^2", 0.000101971621298},
    {"in/s\xB2", "in/s^2", 0.002590079181},
    {"ft/s\xB2", "ft/s^2", 0.03108095017},
    {"G", "G", 1.0},
};

// Velocity adds "/s" to these names, while displacement uses them as they are.
constexpr UnitRow kLength[] = {  // velocity and displacement share the factors
    {"m", "m", kMetreInInches},
    {"mm", "mm", 0.03937007874},
    {"in", "in", 1.0},
    {"ft", "ft", 12.0},
};

constexpr UnitRow kSpectralDensity[] = {
    {"G\xB2/Hz", "G^2/Hz", 1.0},
    {"(m/s\xB2)\xB2/Hz", "(m/s^2)^2/Hz", 0.01039821155},
    {"(in/s\xB2)\xB2/Hz", "(in/s^2)^2/Hz", 6.70851016385e-6},
};

// For kAcceleration (5 rows), codes 0..4 pick a row and code 7 or -1 gives row 0. The custom code
// is handled by callers before Row is reached.
template <std::size_t N>
const UnitRow& Row(const UnitRow (&table)[N], int code) {
  // A code outside the table gives its first row.
  return (code >= 0 && static_cast<std::size_t>(code) < N) ? table[code] : table[0];
}

// Truncates by bytes to 16, matching the field width of the stored names.
std::string Limit(std::string name) {
  if (name.size() > kNameBuffer - 1) name.resize(kNameBuffer - 1);
  return name;
}

// The >= test also sends a NaN to 1.0.
double ReadConversion(const platform::IniFile& ini, const char* key, const char* defaultText) {
  const double value = ini.GetReal(kSection, key, defaultText);
  return value >= kSmallestConversion ? value : 1.0;
}

}  // namespace

// A Quantity value outside the listed cases gets factor 1.0.
double UnitFactors::Factor(Quantity q) const {
  switch (q) {
    case Quantity::Acceleration: return acceleration;
    case Quantity::Temperature: return temperature;
    case Quantity::Humidity: return humidity;
    case Quantity::Velocity: return velocity;
    case Quantity::SpectralDensity: return spectralDensity;
    case Quantity::Displacement: return displacement;
  }
  return 1.0;
}

// The indices follow the order of UnitFactors::names; a Quantity value outside the cases gets the
// acceleration name.
const std::string& UnitFactors::Name(Quantity q) const {
  switch (q) {
    case Quantity::Acceleration: return names[0];
    case Quantity::Temperature: return names[1];
    case Quantity::Humidity: return names[2];
    case Quantity::Velocity: return names[3];
    case Quantity::SpectralDensity: return names[4];
    case Quantity::Displacement: return names[5];
  }
  return names[0];
}

UnitChoices LoadUnits(const platform::IniFile& ini) {
  UnitChoices c;
  // Read first, because the custom unit defaults for acceleration and spectral density depend on
  // it.
  c.useSquareSymbol = ini.GetInt(kSection, "UseSquareSymbol", 1) != 0;
  const bool sq = c.useSquareSymbol;
  c.acceleration = ini.GetInt(kSection, "Acceleration", 4);
  c.customAccelerationConversion = ReadConversion(ini, "CustomAccelerationConversion", "0.01");
  c.customAccelerationUnit =
      ini.GetString(kSection, "CustomAccelerationUnit", sq ? "cm/s\xB2" : "cm/s^2", kNameBuffer);
  c.temperature = ini.GetInt(kSection, "Temperature", 0);
  c.humidity = ini.GetInt(kSection, "Humidity", 0);
  c.customHumidityConversion = ReadConversion(ini, "CustomHumidityConversion", "0.01");
  c.customHumidityUnit = ini.GetString(kSection, "CustomHumidityUnit", "%", kNameBuffer);
  c.velocity = ini.GetInt(kSection, "Velocity", 2);
  c.customVelocityConversion = ReadConversion(ini, "CustomVelocityConversion", "0.01");
  c.customVelocityUnit = ini.GetString(kSection, "CustomVelocityUnit", "cm/s", kNameBuffer);
  c.displacement = ini.GetInt(kSection, "Displacement", 2);
  c.customDisplacementConversion = ReadConversion(ini, "CustomDisplacementConversion", "0.01");
  c.customDisplacementUnit = ini.GetString(kSection, "CustomDisplacementUnit", "cm", kNameBuffer);
  c.spectralDensity = ini.GetInt(kSection, "SpectralDensity", 0);
  c.customSpectralDensityConversion =
      ReadConversion(ini, "CustomSpectralDensityConversion", "1.03982e-6");
  c.customSpectralDensityUnit = ini.GetString(
      kSection, "CustomSpectralDensityUnit", sq ? "(cm/s\xB2)\xB2/Hz" : "(cm/s^2)^2/Hz", kNameBuffer);
  return c;
}

UnitFactors ComputeUnitFactors(const UnitChoices& c) {
  UnitFactors f;
  const bool sq = c.useSquareSymbol;
  auto name = [sq](const UnitRow& row) { return std::string(sq ? row.square : row.plain); };

  // Code 5 is the custom unit, one past the five rows. Its conversion is in m/s² per unit, so 0.01
  // x 0.10197 gives 0.0010197 G per custom unit.
  if (c.acceleration == 5) {
    f.acceleration = c.customAccelerationConversion * kMetresPerSecondSquaredInG;
    f.names[0] = Limit(c.customAccelerationUnit);
  } else {
    const UnitRow& row = Row(kAcceleration, c.acceleration);
    f.acceleration = row.factor;
    f.names[0] = name(row);
  }

  // Code 1, shown 212: 212 x 0.5556 - 17.78 = 100 base. Code 2, shown 300: 300 x 1 - 273.15 =
  // 26.85. Any other code takes the default branch.
  switch (c.temperature) {
    case 1:
      f.temperature = 0.5555555555555556;
      f.temperatureOffset = 17.77777777777778;
      f.names[1] = sq ? "\xB0" "F" : "deg. F";
      break;
    case 2:
      f.temperature = 1.0;
      f.temperatureOffset = 273.15;
      f.names[1] = "kelvin";
      break;
    default:
      f.temperature = 1.0;
      f.temperatureOffset = 0.0;
      f.names[1] = sq ? "\xB0" "C" : "deg. C";
      break;
  }

  // Only code 1 selects the custom unit; every other code means % RH with factor 1.
  if (c.humidity == 1) {
    f.humidity = c.customHumidityConversion;
    f.names[2] = Limit(c.customHumidityUnit);
  } else {
    f.humidity = 1.0;
    f.names[2] = "% RH";
  }

  // Code 4 follows the four kLength rows, and the conversion is in m/s, scaled by inches per
  // metre. kLength rows spell both names alike, so the square spelling is used whatever the flag
  // says.
  if (c.velocity == 4) {
    f.velocity = c.customVelocityConversion * kMetreInInches;
    f.names[3] = Limit(c.customVelocityUnit);
  } else {
    const UnitRow& row = Row(kLength, c.velocity);
    f.velocity = row.factor;
    f.names[3] = std::string(row.square) + "/s";
  }

  // Code 3 follows the three rows, and the custom conversion is used directly, with no reference
  // factor.
  if (c.spectralDensity == 3) {
    f.spectralDensity = c.customSpectralDensityConversion;
    f.names[4] = Limit(c.customSpectralDensityUnit);
  } else {
    const UnitRow& row = Row(kSpectralDensity, c.spectralDensity);
    f.spectralDensity = row.factor;
    f.names[4] = name(row);
  }

  if (c.displacement == 4) {
    f.displacement = c.customDisplacementConversion * kMetreInInches;
    f.names[5] = Limit(c.customDisplacementUnit);
  } else {
    const UnitRow& row = Row(kLength, c.displacement);
    f.displacement = row.factor;
    f.names[5] = row.square;
  }
  return f;
}

// Each write is still attempted after one fails; ok only records that some write failed. The clamp
// changes `c` in place, so the caller's choices, the stored keys and the returned factors all
// agree.
UnitFactors ApplyUnitChoices(const platform::IniFile& ini, UnitChoices& c, bool* written) {
  using platform::FormatC;
  bool ok = true;
  auto write = [&ini, &ok](const char* key, const std::string& value) {
    ok = ini.WriteString(kSection, key, value) && ok;
  };
  // The page keeps conversions as 32-bit floats, so the smallest one written is 1e-20
  // as a float, not as a double.
  auto clamp = [](double& conversion) {
    // Negated so that a NaN is caught as well.
    if (!(conversion >= kSmallestConversion)) {
      conversion = static_cast<double>(static_cast<float>(kSmallestConversion));
    }
  };
  auto writeCustom = [&](const char* conversionKey, double& conversion, const char* nameKey,
                         const std::string& name, const char* codeKey, int code) {
    clamp(conversion);
    // %.16g writes enough digits for the double to read back unchanged.
    write(conversionKey, FormatC("%.16g", conversion));
    write(nameKey, Limit(name));
    write(codeKey, FormatC("%d", code));
  };
  write("UseSquareSymbol", FormatC("%d", c.useSquareSymbol ? 1 : 0));
  writeCustom("CustomAccelerationConversion", c.customAccelerationConversion,
              "CustomAccelerationUnit", c.customAccelerationUnit, "Acceleration", c.acceleration);
  write("Temperature", FormatC("%d", c.temperature));
  writeCustom("CustomHumidityConversion", c.customHumidityConversion, "CustomHumidityUnit",
              c.customHumidityUnit, "Humidity", c.humidity);
  writeCustom("CustomVelocityConversion", c.customVelocityConversion, "CustomVelocityUnit",
              c.customVelocityUnit, "Velocity", c.velocity);
  writeCustom("CustomDisplacementConversion", c.customDisplacementConversion,
              "CustomDisplacementUnit", c.customDisplacementUnit, "Displacement", c.displacement);
  writeCustom("CustomSpectralDensityConversion", c.customSpectralDensityConversion,
              "CustomSpectralDensityUnit", c.customSpectralDensityUnit, "SpectralDensity",
              c.spectralDensity);
  if (written != nullptr) *written = ok;
  // Computed from the clamped choices, not from the values that were passed in.
  return ComputeUnitFactors(c);
}

std::vector<std::string> UnitChoiceNames(Quantity q, bool sq) {
  std::vector<std::string> names;
  auto rows = [&names, sq](const auto& table, const char* suffix) {
    for (const UnitRow& row : table) names.push_back(std::string(sq ? row.square : row.plain) + suffix);
  };
  switch (q) {
    case Quantity::Acceleration: rows(kAcceleration, ""); break;
    case Quantity::Temperature:
      // Temperature names come from ComputeUnitFactors itself, so the list and the shown name
      // always match.
      for (int code = 0; code < 3; ++code) {
        UnitChoices choices;
        choices.useSquareSymbol = sq;
        choices.temperature = code;
        names.push_back(ComputeUnitFactors(choices).names[1]);
      }
      break;
    // Humidity lists one fixed unit; its custom unit takes code 1.
    case Quantity::Humidity: names.push_back("% RH"); break;
    case Quantity::Velocity: rows(kLength, "/s"); break;
    case Quantity::SpectralDensity: rows(kSpectralDensity, ""); break;
    case Quantity::Displacement: rows(kLength, ""); break;
  }
  return names;
}

// Matches ComputeUnitFactors, where temperature alone has no custom code.
bool HasCustomUnit(Quantity q) { return q != Quantity::Temperature; }

// Exact double comparison: factors that differ only by rounding count as different.
bool SameFactors(const UnitFactors& a, const UnitFactors& b) {
  return a.acceleration == b.acceleration && a.temperature == b.temperature &&
         a.temperatureOffset == b.temperatureOffset && a.humidity == b.humidity &&
         a.velocity == b.velocity && a.spectralDensity == b.spectralDensity &&
         a.displacement == b.displacement;
}

}  // namespace kelvora::config
