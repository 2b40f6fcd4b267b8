// Limits and spectra across a change of units, in memory and through a file written in
// other units.
#include <gtest/gtest.h>

#include "ChamberFixture.h"

namespace kelvora::chamber::testing {
namespace {

// The shown units of a site that works in m/s², (m/s²)²/Hz and a custom humidity
// unit worth 0.01 % RH.
config::UnitFactors MetricUnits() {
  config::UnitFactors u;
  u.acceleration = 0.101971621298;
  u.spectralDensity = 0.01039821155;
  u.humidity = 0.01;
  return u;
}

using UnitConversionTest = ChamberFixture;

TEST_F(UnitConversionTest, LimitsAndSpectrumFollowTheirQuantities) {
  doc->humidityHighLimit = 90.0f;          // % RH
  doc->vibHighLimit = 10.0f;               // G
  doc->spectrum[0][3] = 1.0f;              // G²/Hz
  doc->ConvertUnits(doc->context().units, MetricUnits());
  EXPECT_NEAR(doc->humidityHighLimit, 9000.0f, 1e-2);
  EXPECT_NEAR(doc->vibHighLimit, 98.0665f, 1e-3);
  EXPECT_NEAR(doc->spectrum[0][3], 1.0f / 0.01039821155f, 1e-3)
      << "a density takes the density unit's ratio, not the acceleration's";
}

TEST_F(UnitConversionTest, AFileWrittenInOtherUnitsReadsWithItsLimitsInTheCurrentUnits) {
  auto writer = MakeDoc(MetricUnits());
  writer->humidityHighLimit = 9000.0f;     // 90 % RH
  writer->vibHighLimit = 98.0665f;         // 10 G
  writer->lastVibRms[0] = 49.03325f;       // 5 G
  for (int i = 0; i < writer->blockLength / 2; ++i) writer->spectrum[0][i] = 96.17f;
  const auto bytes = writer->BuildDataFile();

  ASSERT_TRUE(doc->Serialize(bytes));
  EXPECT_NEAR(doc->vibHighLimit, 10.0f, 1e-4);
  EXPECT_NEAR(doc->humidityHighLimit, 90.0f, 1e-3);
  EXPECT_NEAR(doc->lastVibRms[0], 5.0f, 1e-4);
  EXPECT_LT(doc->lastVibRms[0], doc->vibHighLimit) << "a reading below the limit stays below it";
  EXPECT_NEAR(doc->spectrum[0][7], 96.17f * 0.01039821155f, 1e-4);
}

}  // namespace
}  // namespace kelvora::chamber::testing
