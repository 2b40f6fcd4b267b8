/*
 * Checks the [Units] section handling. LoadUnits reads the choices and custom units from an ini,
 * ComputeUnitFactors turns them into a name, factor and offset per quantity, and ApplyUnitChoices
 * writes choices back and returns the new factors. Each case writes its own temporary chamber.ini,
 * so nothing carries over between cases. As the conversion examples show, a shown value is (base +
 * offset) / factor, and a base value is shown × factor − offset.
 */
#include "config/Units.h"

#include <gtest/gtest.h>

#include "platform/IniFile.h"
#include "support/TempFolder.h"

namespace kelvora::config {
namespace {

using platform::IniFile;
using test::TempFolder;
using test::WriteBytes;

// Puts the lines under a [Units] header in a fresh ini and computes factors from what LoadUnits
// reads. The lines must bring their own CR LF endings.
UnitFactors FactorsFrom(const std::string& unitsSection) {
  TempFolder folder;
  IniFile ini(folder / "chamber.ini");
  WriteBytes(ini.path(), "[Units]\r\n" + unitsSection);
  return ComputeUnitFactors(LoadUnits(ini));
}

// Without keys, every quantity uses its base unit, with factor 1 and no temperature offset.
TEST(Units, EmptySectionGivesTheBaseUnits) {
  const UnitFactors f = FactorsFrom("");
  EXPECT_EQ(f.names, (std::array<std::string, 6>{"G", "\xB0" "C", "% RH", "in/s", "G\xB2/Hz", "in"}));
  for (double factor : {f.acceleration, f.temperature, f.humidity, f.velocity, f.spectralDensity,
                        f.displacement}) {
    EXPECT_EQ(factor, 1.0);
  }
  EXPECT_EQ(f.temperatureOffset, 0.0);
}

// Lines for the [Units] section, the quantity to check, and the name, factor and offset expected
// for it.
struct UnitCase {
  std::string keys;
  Quantity quantity;
  const char* name;
  double factor;
  double offset;
};

TEST(Units, EveryChoiceGivesItsNameAndFactor) {
  const UnitCase cases[] = {
      {"Acceleration=0", Quantity::Acceleration, "m/s\xB2", 0.101971621298, 0},
      {"Acceleration=1", Quantity::Acceleration, "mm/s\xB2", 0.000101971621298, 0},
      {"Acceleration=2", Quantity::Acceleration, "in/s\xB2", 0.002590079181, 0},
      {"Acceleration=3", Quantity::Acceleration, "ft/s\xB2", 0.03108095017, 0},
      {"Acceleration=4", Quantity::Acceleration, "G", 1, 0},
      {"Acceleration=9", Quantity::Acceleration, "m/s\xB2", 0.101971621298, 0},
      {"Acceleration=5", Quantity::Acceleration, "cm/s\xB2", 0.01 * 0.101971621298, 0},
      {"UseSquareSymbol=0\r\nAcceleration=0", Quantity::Acceleration, "m/s^2", 0.101971621298, 0},
      {"UseSquareSymbol=0\r\nAcceleration=5", Quantity::Acceleration, "cm/s^2", 0.01 * 0.101971621298, 0},
      {"Temperature=1", Quantity::Temperature, "\xB0" "F", 0.5555555555555556, 17.77777777777778},
      {"Temperature=2", Quantity::Temperature, "kelvin", 1, 273.15},
      {"Temperature=-1", Quantity::Temperature, "\xB0" "C", 1, 0},
      {"UseSquareSymbol=0\r\nTemperature=0", Quantity::Temperature, "deg. C", 1, 0},
      {"UseSquareSymbol=0\r\nTemperature=1", Quantity::Temperature, "deg. F", 0.5555555555555556, 17.77777777777778},
      {"Humidity=1", Quantity::Humidity, "%", 0.01, 0},
      {"Humidity=2", Quantity::Humidity, "% RH", 1, 0},
      {"Velocity=0", Quantity::Velocity, "m/s", 39.37007874, 0},
      {"Velocity=1", Quantity::Velocity, "mm/s", 0.03937007874, 0},
      {"Velocity=3", Quantity::Velocity, "ft/s", 12, 0},
      {"Velocity=4", Quantity::Velocity, "cm/s", 0.3937007874, 0},
      {"Velocity=7", Quantity::Velocity, "m/s", 39.37007874, 0},
      {"Displacement=0", Quantity::Displacement, "m", 39.37007874, 0},
      {"Displacement=1", Quantity::Displacement, "mm", 0.03937007874, 0},
      {"Displacement=3", Quantity::Displacement, "ft", 12, 0},
      {"Displacement=4", Quantity::Displacement, "cm", 0.3937007874, 0},
      {"SpectralDensity=1", Quantity::SpectralDensity, "(m/s\xB2)\xB2/Hz", 0.01039821155, 0},
      {"SpectralDensity=2", Quantity::SpectralDensity, "(in/s\xB2)\xB2/Hz", 6.70851016385e-6, 0},
      {"SpectralDensity=3", Quantity::SpectralDensity, "(cm/s\xB2)\xB2/Hz", 1.03982e-6, 0},
      {"UseSquareSymbol=0\r\nSpectralDensity=0", Quantity::SpectralDensity, "G^2/Hz", 1, 0},
      {"UseSquareSymbol=0\r\nSpectralDensity=3", Quantity::SpectralDensity, "(cm/s^2)^2/Hz", 1.03982e-6, 0},
      {"UseSquareSymbol=7\r\nSpectralDensity=1", Quantity::SpectralDensity, "(m/s\xB2)\xB2/Hz", 0.01039821155, 0},
      // Custom units: conversion below 1e-20 (zero, negative, unreadable) reads as 1.0.
      {"Velocity=4\r\nCustomVelocityConversion=0", Quantity::Velocity, "cm/s", 39.37007874, 0},
      {"Acceleration=5\r\nCustomAccelerationConversion=-3", Quantity::Acceleration, "cm/s\xB2", 0.101971621298, 0},
      {"Humidity=1\r\nCustomHumidityConversion=abc", Quantity::Humidity, "%", 1, 0},
      {"Humidity=1\r\nCustomHumidityConversion=1e-21", Quantity::Humidity, "%", 1, 0},
      {"Displacement=4\r\nCustomDisplacementConversion=0.0254\r\nCustomDisplacementUnit=inch-ish",
       Quantity::Displacement, "inch-ish", 0.0254 * 39.37007874, 0},
      {"SpectralDensity=3\r\nCustomSpectralDensityUnit=A name of twenty chars", Quantity::SpectralDensity,
       "A name of twenty", 1.03982e-6, 0},
  };
  for (const UnitCase& c : cases) {
    // Appends the final CR LF and names the failing case by its keys.
    const UnitFactors f = FactorsFrom(c.keys + "\r\n");
    EXPECT_EQ(f.Name(c.quantity), c.name) << c.keys;
    EXPECT_DOUBLE_EQ(f.Factor(c.quantity), c.factor) << c.keys;
    EXPECT_DOUBLE_EQ(f.Offset(c.quantity), c.offset) << c.keys;
  }
}

// Fahrenheit: (100 + 17.78) / 0.5556 = 212, and 32 × 0.5556 − 17.78 = 0. Kelvin adds 273.15. For
// m/s², 1 / 0.10197 = 9.80665. The custom velocity conversion 0.01 times 39.37 gives factor
// 0.3937, so 1 in/s shows as 2.54.
TEST(Units, ConversionExamples) {
  const UnitFactors fahrenheit = FactorsFrom("Temperature=1\r\n");
  EXPECT_NEAR(fahrenheit.ToShown(Quantity::Temperature, 100.0), 212.0, 1e-9);
  EXPECT_NEAR(fahrenheit.ToBase(Quantity::Temperature, 32.0), 0.0, 1e-9);
  const UnitFactors kelvin = FactorsFrom("Temperature=2\r\n");
  EXPECT_DOUBLE_EQ(kelvin.ToShown(Quantity::Temperature, 0.0), 273.15);
  EXPECT_DOUBLE_EQ(kelvin.ToBase(Quantity::Temperature, 273.15), 0.0);
  const UnitFactors metric = FactorsFrom("Acceleration=0\r\n");
  EXPECT_NEAR(metric.ToShown(Quantity::Acceleration, 1.0), 9.80665, 1e-9);
  const UnitFactors customVelocity = FactorsFrom("Velocity=4\r\nCustomVelocityConversion=0.01\r\n");
  EXPECT_DOUBLE_EQ(customVelocity.velocity, 0.3937007874);
  EXPECT_NEAR(customVelocity.ToShown(Quantity::Velocity, 1.0), 2.54, 1e-9);
  // Only temperature has an offset.
  EXPECT_DOUBLE_EQ(fahrenheit.ToBase(Quantity::Humidity, 50.0), 50.0);
}

// Section and key names match in any letter case. With UseSquareSymbol off, the custom names
// default to ASCII spellings and the spectral-density conversion to 1.03982e-6. Unset Velocity and
// Displacement default to choice 2.
TEST(Units, LoadReadsTheChoicesAndTheCustomDefaultsFollowTheSquareSetting) {
  TempFolder folder;
  IniFile ini(folder / "chamber.ini");
  WriteBytes(ini.path(), "[units]\r\nusesquaresymbol=0\r\nACCELERATION=5\r\n");
  const UnitChoices c = LoadUnits(ini);
  EXPECT_FALSE(c.useSquareSymbol);
  EXPECT_EQ(c.acceleration, 5);
  EXPECT_EQ(c.customAccelerationUnit, "cm/s^2");
  EXPECT_EQ(c.customSpectralDensityUnit, "(cm/s^2)^2/Hz");
  EXPECT_EQ(c.customHumidityUnit, "%");
  EXPECT_DOUBLE_EQ(c.customSpectralDensityConversion, 1.03982e-6);
  EXPECT_EQ(c.velocity, 2);
  EXPECT_EQ(c.displacement, 2);
}

// Every key is written, including those left at their defaults. A conversion of 0 or -1 is raised
// to 1e-20 held as a float, which widens to 9.999999682655225e-21 both in the file and in c, which
// ApplyUnitChoices changes. Names in the returned factors follow the choices, so Fahrenheit reads
// deg. F with square symbols off.
TEST(Units, ApplyWritesEveryKeyAndClampsTinyConversionsAsAFloat) {
  TempFolder folder;
  IniFile ini(folder / "chamber.ini");
  UnitChoices c;
  c.useSquareSymbol = false;
  c.acceleration = 5;
  c.temperature = 1;
  c.customAccelerationConversion = 0.0;
  c.customVelocityConversion = 0.0254;
  c.customHumidityConversion = -1;
  c.customAccelerationUnit = "mG";
  const UnitFactors f = ApplyUnitChoices(ini, c);
  EXPECT_EQ(ini.Find("Units", "UseSquareSymbol"), "0");
  EXPECT_EQ(ini.Find("Units", "Acceleration"), "5");
  EXPECT_EQ(ini.Find("Units", "Temperature"), "1");
  EXPECT_EQ(ini.Find("Units", "CustomAccelerationConversion"), "9.999999682655225e-21");
  EXPECT_EQ(ini.Find("Units", "CustomHumidityConversion"), "9.999999682655225e-21");
  EXPECT_EQ(ini.Find("Units", "CustomVelocityConversion"), "0.0254");
  EXPECT_EQ(ini.Find("Units", "CustomSpectralDensityConversion"), "1.03982e-06");
  EXPECT_EQ(ini.Find("Units", "CustomAccelerationUnit"), "mG");
  // The spectral-density unit was never set, so it keeps its default name with square symbols even
  // though UseSquareSymbol is written as 0.
  EXPECT_EQ(ini.Find("Units", "CustomSpectralDensityUnit"), "(cm/s\xB2)\xB2/Hz");
  EXPECT_DOUBLE_EQ(c.customAccelerationConversion, 9.999999682655225e-21);
  EXPECT_EQ(f.Name(Quantity::Acceleration), "mG");
  EXPECT_EQ(f.Name(Quantity::Temperature), "deg. F");
  // The next start reads what was written; the clamped conversion is still below 1e-20
  // there and becomes 1.0.
  const UnitChoices reloaded = LoadUnits(ini);
  EXPECT_EQ(reloaded.acceleration, 5);
  EXPECT_EQ(reloaded.customAccelerationUnit, "mG");
  EXPECT_DOUBLE_EQ(reloaded.customAccelerationConversion, 1.0);
  EXPECT_DOUBLE_EQ(reloaded.customVelocityConversion, 0.0254);
}

}  // namespace
}  // namespace kelvora::config
