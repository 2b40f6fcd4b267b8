// The calibration pages' rules and their round trip through a hand-written chamber.ini.
#include <gtest/gtest.h>

#include <cmath>

#include "daq/CalibrationPages.h"
#include "daq/CalibrationPublisher.h"
#include "support/TempFolder.h"

namespace kelvora::daq {
namespace {

// Each test gets its own temporary folder; Ini writes the given text there as chamber.ini and
// opens it, so the pages read and write a real file.
class CalibrationPagesTest : public ::testing::Test {
 protected:
  platform::IniFile Ini(const std::string& text) {
    test::WriteBytes(folder / "chamber.ini", text);
    return platform::IniFile(folder / "chamber.ini");
  }
  test::TempFolder folder;
};

TEST(TwoPointCalculator, GivesTheStatedNumbersAndCorrectsBothPoints) {
  // Points are (actual 0, reading 1) and (actual 100, reading 99): gain is (99 - 1) / (100 - 0) =
  // 0.98, and offset is 1 / 0.98 - 0 ≈ 1.02, shown to one decimal after a leading space.
  const auto result = TwoPointCalibration(0.0, 1.0, 100.0, 99.0);
  ASSERT_TRUE(result);
  const CalculatorTexts texts = CalculatorResultTexts(result);
  EXPECT_EQ(texts.gain, "0.98000");
  EXPECT_EQ(texts.offset, " 1.0");
  // The correction of the readings: reading / gain - offset.
  EXPECT_NEAR(1.0 / result->gain - result->offset, 0.0, 1e-12);
  EXPECT_NEAR(99.0 / result->gain - result->offset, 100.0, 1e-12);
}

TEST(TwoPointCalculator, NotApplicableUnlessBothDifferencesArePositive) {
  // Each case breaks the rule once: equal readings, falling actual values, falling readings, equal
  // actual values, and a NaN point. An absent result turns both texts into N/A.
  struct Case { double a1, r1, a2, r2; };
  for (const Case c : {Case{0, 0, 100, 100 - 100}, Case{100, 1, 0, 99}, Case{0, 99, 100, 1}, Case{5, 5, 5, 9},
                       Case{0, 1, NAN, 99}}) {
    const auto result = TwoPointCalibration(c.a1, c.r1, c.a2, c.r2);
    EXPECT_FALSE(result) << c.a1 << " " << c.r1 << " " << c.a2 << " " << c.r2;
    EXPECT_EQ(CalculatorResultTexts(result).gain, "N/A");
    EXPECT_EQ(CalculatorResultTexts(result).offset, "N/A");
  }
}

TEST(OutputScaling, LineFlatAndInvalidPoints) {
  // Points are (x1, y1, x2, y2), and the expected numbers follow slope (y2 - y1) / (x2 - x1) and
  // intercept y1 - slope * x1. For example, (4 - 2) / (20 - 10) = 0.2 and 2 - 0.2 * 10 = 0. Equal
  // x with different y gives Flat with both values zero, and two identical points give Invalid.
  const OutputScaling line = ScaleOutput({0.0, 0.0, 100.0, 10.0});
  EXPECT_EQ(line.kind, OutputScalingKind::Line);
  EXPECT_DOUBLE_EQ(line.slope, 0.1);
  EXPECT_DOUBLE_EQ(line.intercept, 0.0);
  const OutputScaling shifted = ScaleOutput({10.0, 2.0, 20.0, 4.0});
  EXPECT_DOUBLE_EQ(shifted.slope, 0.2);
  EXPECT_DOUBLE_EQ(shifted.intercept, 0.0);
  const OutputScaling flat = ScaleOutput({50.0, 1.0, 50.0, 2.0});
  EXPECT_EQ(flat.kind, OutputScalingKind::Flat);
  EXPECT_EQ(flat.slope, 0.0);
  EXPECT_EQ(flat.intercept, 0.0);
  EXPECT_EQ(ScaleOutput({50.0, 1.0, 50.0, 1.0}).kind, OutputScalingKind::Invalid);
}

TEST(InputCalibration, OneVoltSourceSetsTheGainOfAnEnabledChannel) {
  // The 1.05 Vrms measured from the 1 V source becomes the gain itself. Readings of 0.8, 1.2, 0
  // and 5 count as no source and leave the gain at 1.0.
  const InputCalibration ok = CalibrateInput(1000.0, 1.05, 1.0, true);
  EXPECT_EQ(ok.outcome, InputCalibrationOutcome::Calibrated);
  EXPECT_NEAR(ok.gain, 1.05, 1e-12);
  EXPECT_TRUE(kInputGainRange.Contains(ok.gain));
  // Taken by the button, refused by the page's range when it is accepted.
  const InputCalibration high = CalibrateInput(1000.0, 1.15, 1.0, true);
  EXPECT_EQ(high.outcome, InputCalibrationOutcome::Calibrated);
  EXPECT_FALSE(kInputGainRange.Contains(high.gain));

  // A channel that is not enabled is refused before its reading is looked at, and the notice names
  // it by the number passed in.
  const InputCalibration inactive = CalibrateInput(1000.0, 1.0, 1.0, false);
  EXPECT_EQ(inactive.outcome, InputCalibrationOutcome::ChannelNotActive);
  EXPECT_EQ(InputCalibrationNotice(3, inactive.outcome), "Channel3 not ACTIVE.");
  for (double rms : {0.8, 1.2, 0.0, 5.0}) {
    const InputCalibration none = CalibrateInput(1000.0, rms, 1.0, true);
    EXPECT_EQ(none.outcome, InputCalibrationOutcome::NoSource) << rms;
    EXPECT_EQ(none.gain, 1.0);
  }
  EXPECT_EQ(InputCalibrationNotice(12, InputCalibrationOutcome::NoSource),
            "Channel12 must be connected to 1.000Vrms Source");
}

TEST_F(CalibrationPagesTest, GainsAndOffsetsRoundTripWithPercentF) {
  // The file uses CRLF line ends, and keys absent from it load as gain 1.0. Channel numbers in
  // keys count from one while the arrays count from zero, so Ch2 is gain[1] and Ch16 is
  // temperatureOffset[15].
  const platform::IniFile ini = Ini("[System Calibration]\r\nGain Ch2=1.05\r\nTemperature Offset Ch16=-2.5\r\n"
                                    "Output Gain Ch1=3\r\n");
  config::Calibration c;
  config::LoadCalibration(ini, c);
  EXPECT_DOUBLE_EQ(c.gain[1], 1.05);
  EXPECT_DOUBLE_EQ(c.gain[0], 1.0);
  EXPECT_DOUBLE_EQ(c.temperatureOffset[15], -2.5);
  // Values are written with six decimals, as printf's %f gives.
  EXPECT_EQ(CalibrationText(c.gain[1]), "1.050000");
  c.offset[4] = -12.25;
  c.temperatureGain[0] = 0.98;
  ASSERT_TRUE(WriteSystemCalibration(ini, c));
  ASSERT_TRUE(WriteTemperatureCalibration(ini, c));
  EXPECT_EQ(ini.Find("System Calibration", "Offset Ch5"), "-12.250000");
  EXPECT_EQ(ini.Find("System Calibration", "Gain Ch2"), "1.050000");
  EXPECT_EQ(ini.Find("System Calibration", "Output Gain Ch1"), "3.000000");
  EXPECT_EQ(ini.Find("System Calibration", "Output Gain Ch3"), std::nullopt) << "two outputs only";
  EXPECT_EQ(ini.Find("System Calibration", "Temperature Gain Ch1"), "0.980000");
  config::Calibration back;
  config::LoadCalibration(ini, back);
  EXPECT_EQ(back.offset, c.offset);
  EXPECT_EQ(back.temperatureGain, c.temperatureGain);
  // Offsets come first in the file, as they always have.
  const std::string text = test::ReadBytes(folder / "chamber.ini");
  // The leading newline keeps the search off Output Gain Ch1= and Temperature Gain Ch1=, so it
  // finds the plain Gain key.
  EXPECT_LT(text.find("Offset Ch1="), text.find("\nGain Ch1="));
}

TEST_F(CalibrationPagesTest, SensorsKeepAPositiveSensitivityAndWriteIepeOnlyWhenChanged) {
  // Channels without an mV Sensitivity key read as 100. Rows count from zero, so rows[2] holds
  // Ch3's date and serial number as free text.
  const platform::IniFile ini = Ini("[System Calibration]\r\nmV Sensitivity Ch1=250\r\nICP Ch2=1\r\n"
                                    "Cal Date Ch3=2026-01-05\r\nSerial Number Ch3=SN 42\r\n");
  config::Calibration c;
  config::LoadCalibration(ini, c);
  auto rows = ReadSensors(ini);
  EXPECT_DOUBLE_EQ(rows[0].sensitivity, 250.0);
  EXPECT_DOUBLE_EQ(rows[1].sensitivity, 100.0);
  EXPECT_EQ(rows[1].icp, 1);
  EXPECT_EQ(rows[2].calDate, "2026-01-05");
  EXPECT_EQ(rows[2].serialNumber, "SN 42");

  rows[0].sensitivity = 0.0;     // keeps 250
  rows[3].sensitivity = 10.5;
  // This apply changes no ICP value, so iepeChanged stays false and no ICP key is written for Ch1.
  SensorApplyResult result = ApplySensors(ini, c, rows);
  EXPECT_TRUE(result.written);
  EXPECT_FALSE(result.iepeChanged);
  EXPECT_DOUBLE_EQ(c.mvSensitivity[0], 250.0);
  EXPECT_EQ(ini.Find("System Calibration", "mV Sensitivity Ch1"), "250.000000");
  EXPECT_EQ(ini.Find("System Calibration", "mV Sensitivity Ch4"), "10.500000");
  EXPECT_EQ(ini.Find("System Calibration", "ICP Ch1"), std::nullopt);

  // Switching IEPE on for Ch5 is reported through iepeChanged, updates the loaded set and writes
  // the ICP Ch5 key.
  rows[4].icp = 1;
  result = ApplySensors(ini, c, rows);
  EXPECT_TRUE(result.iepeChanged);
  EXPECT_EQ(c.icp[4], 1);
  EXPECT_EQ(ini.Find("System Calibration", "ICP Ch5"), "1");
}

TEST_F(CalibrationPagesTest, OutputScalingWritesOnlyValidPoints) {
  // Starting from an empty file, an applied scaling stores its points under Output G RMS and
  // Output V keys numbered 1 and 2.
  const platform::IniFile ini = Ini("");
  config::Calibration c;
  config::LoadCalibration(ini, c);
  ASSERT_EQ(ApplyOutputScaling(ini, c, {0.0, 0.0, 100.0, 10.0}), OutputApplyResult::Applied);
  EXPECT_DOUBLE_EQ(c.outputScale.slope, 0.1);
  EXPECT_EQ(ini.Find("System Calibration", "Output G RMS 2"), "100.000000");
  EXPECT_EQ(ini.Find("System Calibration", "Output V 2"), "10.000000");

  // Two identical points are refused: neither the loaded scaling nor the file changes, so Output G
  // RMS 1 still holds the first point's 0.
  EXPECT_EQ(ApplyOutputScaling(ini, c, {5.0, 1.0, 5.0, 1.0}), OutputApplyResult::Invalid);
  EXPECT_DOUBLE_EQ(c.outputScale.slope, 0.1) << "the old scaling stays";
  EXPECT_EQ(ini.Find("System Calibration", "Output G RMS 1"), "0.000000");

  // A pair with equal x is accepted as Flat and stores slope and offset 0.
  ASSERT_EQ(ApplyOutputScaling(ini, c, {5.0, 1.0, 5.0, 2.0}), OutputApplyResult::Applied);
  EXPECT_EQ(c.outputScale.slope, 0.0);
  EXPECT_EQ(c.outputScale.offset, 0.0);
}

TEST(CalibrationPublisher, EveryListenerHearsTheNewSet) {
  // Records each gain[0] it hears and the last iepe flag.
  struct Recorder final : CalibrationListener {
    void CalibrationChanged(const config::Calibration& c, bool iepe) override {
      gains.push_back(c.gain[0]);
      iepeChanged = iepe;
    }
    std::vector<double> gains;
    bool iepeChanged = false;
  };
  CalibrationPublisher publisher;
  Recorder a, b;
  publisher.Subscribe(&a);
  publisher.Subscribe(&b);
  // Subscribing the same listener twice does not make it hear twice: a.gains ends with two entries
  // for two publishes.
  publisher.Subscribe(&a);
  config::Calibration c;
  c.gain[0] = 1.02;
  publisher.Publish(c, true);
  // After Unsubscribe, b hears nothing more, so its flag keeps the true from the first publish.
  publisher.Unsubscribe(&b);
  c.gain[0] = 1.03;
  publisher.Publish(c, false);
  EXPECT_EQ(a.gains, (std::vector<double>{1.02, 1.03}));
  EXPECT_EQ(b.gains, (std::vector<double>{1.02}));
  EXPECT_TRUE(b.iepeChanged);
  // current() holds the most recently published set.
  EXPECT_DOUBLE_EQ(publisher.current().gain[0], 1.03);
}

}  // namespace
}  // namespace kelvora::daq
