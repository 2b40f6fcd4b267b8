#pragma once
// The rules of the three calibration pages: what each accepts, how it shows and stores
// its numbers, the two-point temperature calculator, the check of a vibration input
// against a 1.000 V RMS source, and the scaling of the analog output. Values live in
// [System Calibration] of chamber.ini; numbers are written with "%f".
#include <array>
#include <optional>
#include <string>

#include "config/Settings.h"
#include "platform/IniFile.h"

namespace kelvora::daq {

inline constexpr int kCalibratedInputs = 16;
inline constexpr int kCalibratedOutputs = 2;

struct Range {
  double low;
  double high;
  bool Contains(double value) const { return value >= low && value <= high; }
};

inline constexpr Range kInputGainRange{0.9, 1.1};
inline constexpr Range kInputOffsetRange{-50.0, 50.0};
inline constexpr Range kOutputGainRange{0.1, 100.0};
inline constexpr Range kOutputOffsetRange{-5000.0, 5000.0};

// "Please enter a number between 0.9 and 1.1." and so on.
std::string RangeMessage(const Range& range);
// Gains and offsets on the pages: "%8.6f".
std::string CalibrationText(double value);

// Each returns false when chamber.ini could not be written. Offsets go first, as they
// always have.
bool WriteSystemCalibration(const platform::IniFile& ini, const config::Calibration& calibration);
bool WriteTemperatureCalibration(const platform::IniFile& ini, const config::Calibration& calibration);

// Two-point temperature calculator: from actual temperatures A1, A2 and the readings
// R1, R2 the channel showed for them. gain = (R2 - R1) / (A2 - A1), offset = R1 / gain -
// A1, so that reading / gain - offset turns R1 into A1 and R2 into A2. Nothing unless
// both differences are positive.
struct TwoPointResult {
  double gain;
  double offset;
};
std::optional<TwoPointResult> TwoPointCalibration(double a1, double r1, double a2, double r2);
// The calculator's two fields: "%7.5f" and "%4.1f", or "N/A" for both.
struct CalculatorTexts {
  std::string gain;
  std::string offset;
};
CalculatorTexts CalculatorResultTexts(const std::optional<TwoPointResult>& result);

// Calibrating vibration input N against a 1.000 V RMS source: the voltage the channel
// measures is (sensitivity mV / 1000) x RMS reading x current gain; between 0.8 and 1.2
// it becomes the gain when the channel is enabled.
enum class InputCalibrationOutcome { Calibrated, ChannelNotActive, NoSource };
struct InputCalibration {
  InputCalibrationOutcome outcome;
  double gain;   // the new gain when calibrated, else the current one
};
InputCalibration CalibrateInput(double sensitivityMv, double rmsReading, double currentGain, bool enabled);
// "Channel%d not ACTIVE." or "Channel%d must be connected to 1.000Vrms Source"; empty
// when calibrated.
std::string InputCalibrationNotice(int channel, InputCalibrationOutcome outcome);

// One accelerometer's row on the Accelerometer Sensitivity page.
struct SensorEntry {
  double sensitivity = 100.0;   // mV per acceleration unit; not above 0 keeps the previous
  int icp = 0;
  std::string calDate;
  std::string serialNumber;
};
// Applies the rows to `calibration` and writes "mV Sensitivity Ch%d" (the value in use),
// "Cal Date Ch%d", "Serial Number Ch%d" and, for a changed IEPE flag, "ICP Ch%d".
struct SensorApplyResult {
  bool written = true;
  bool iepeChanged = false;
};
SensorApplyResult ApplySensors(const platform::IniFile& ini, config::Calibration& calibration,
                               const std::array<SensorEntry, kCalibratedInputs>& rows);
std::array<SensorEntry, kCalibratedInputs> ReadSensors(const platform::IniFile& ini);

// The analog output's two scaling points (G RMS, volts): a line through them, flat
// (slope and intercept 0) when they differ only in voltage, invalid when they are equal.
struct OutputPoints {
  double gRms1 = 0.0, volts1 = 0.0, gRms2 = 100.0, volts2 = 10.0;
};
enum class OutputScalingKind { Line, Flat, Invalid };
struct OutputScaling {
  OutputScalingKind kind;
  double slope = 0.0;
  double intercept = 0.0;
};
OutputScaling ScaleOutput(const OutputPoints& points);
// Writes the four keys and sets the scale, unless the points are invalid (false; the
// caller shows "Invalid Output settings." and the old scaling stays).
enum class OutputApplyResult { Applied, Invalid, NotWritten };
OutputApplyResult ApplyOutputScaling(const platform::IniFile& ini, config::Calibration& calibration,
                                     const OutputPoints& points);

}  // namespace kelvora::daq
