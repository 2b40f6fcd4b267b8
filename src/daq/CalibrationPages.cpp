/*
 * Implements the calibration pages' rules over chamber.ini: writing input, output and temperature
 * gains and offsets, the two-point calculator, checking an input against the reference source, the
 * accelerometer rows, and the output scaling line. Numbers go through Number, which prints six
 * decimals. Each write attempts every key even after one fails, and reports the failure in its
 * result. ApplySensors and ApplyOutputScaling also update the in-memory Calibration whether or not
 * the ini writes succeed; ApplyOutputScaling skips both when its points are invalid.
 */
#include "daq/CalibrationPages.h"

#include <cmath>

#include "platform/Text.h"

namespace kelvora::daq {
namespace {

using platform::FormatC;

constexpr char kSection[] = "System Calibration";
// The band around 1.000 V RMS that counts as the calibration source being connected.
constexpr double kSourceLow = 0.8;
// Both bounds are exclusive in CalibrateInput: exactly 0.8 V or 1.2 V counts as no source.
constexpr double kSourceHigh = 1.2;

// "%f" keeps six decimals: 1.05 is stored as "1.050000".
std::string Number(double value) { return FormatC("%f", value); }

// Offset first, then gain, for each of `count` channels under the two key patterns.
bool WriteGainsAndOffsets(const platform::IniFile& ini, int count, const char* offsetKey, const char* gainKey,
                          const std::array<double, 16>& offsets, const std::array<double, 16>& gains) {
  bool written = true;
  for (int ch = 1; ch <= count; ++ch) {
    // Keys count channels from 1 and the arrays from 0; count must not exceed the arrays' 16
    // entries.
    const auto i = static_cast<std::size_t>(ch - 1);
    // The write comes before && so that every later key is still written after a failed one;
    // swapping the operands would short-circuit them.
    written = ini.WriteString(kSection, FormatC(offsetKey, ch), Number(offsets[i])) && written;
    written = ini.WriteString(kSection, FormatC(gainKey, ch), Number(gains[i])) && written;
  }
  return written;
}

}  // namespace

std::string RangeMessage(const Range& range) {
  return FormatC("Please enter a number between %g and %g.", range.low, range.high);
}

std::string CalibrationText(double value) { return FormatC("%8.6f", value); }

bool WriteSystemCalibration(const platform::IniFile& ini, const config::Calibration& c) {
  // Both groups are written before combining, so the output keys are attempted even when an input
  // key failed.
  const bool inputs = WriteGainsAndOffsets(ini, kCalibratedInputs, "Offset Ch%d", "Gain Ch%d", c.offset, c.gain);
  const bool outputs =
      WriteGainsAndOffsets(ini, kCalibratedOutputs, "Output Offset Ch%d", "Output Gain Ch%d", c.outputOffset, c.outputGain);
  return inputs && outputs;
}

bool WriteTemperatureCalibration(const platform::IniFile& ini, const config::Calibration& c) {
  return WriteGainsAndOffsets(ini, kCalibratedInputs, "Temperature Offset Ch%d", "Temperature Gain Ch%d",
                              c.temperatureOffset, c.temperatureGain);
}

std::optional<TwoPointResult> TwoPointCalibration(double a1, double r1, double a2, double r2) {
  // Written as negated comparisons so a NaN difference is rejected too. Example: A1 0, R1 1, A2
  // 100, R2 103 gives gain 1.02 and offset about 0.980.
  if (!(a2 - a1 > 0.0) || !(r2 - r1 > 0.0)) return std::nullopt;
  const double gain = (r2 - r1) / (a2 - a1);
  const double offset = r1 / gain - a1;
  // Catches overflow from huge but positive differences.
  if (!std::isfinite(gain) || !std::isfinite(offset)) return std::nullopt;
  return TwoPointResult{gain, offset};
}

CalculatorTexts CalculatorResultTexts(const std::optional<TwoPointResult>& result) {
  if (!result) return {"N/A", "N/A"};
  // With the example above the offset shows as " 1.0".
  return {FormatC("%7.5f", result->gain), FormatC("%4.1f", result->offset)};
}

InputCalibration CalibrateInput(double sensitivityMv, double rmsReading, double currentGain, bool enabled) {
  // Example: 100 mV sensitivity, reading 10, gain 1 gives 1.0 V. The source check comes first, so
  // an inactive channel without a source reports NoSource.
  const double volts = sensitivityMv / 1000.0 * rmsReading * currentGain;
  if (!(volts > kSourceLow && volts < kSourceHigh)) return {InputCalibrationOutcome::NoSource, currentGain};
  if (!enabled) return {InputCalibrationOutcome::ChannelNotActive, currentGain};
  // The measured voltage itself becomes the new gain.
  return {InputCalibrationOutcome::Calibrated, volts};
}

std::string InputCalibrationNotice(int channel, InputCalibrationOutcome outcome) {
  switch (outcome) {
    case InputCalibrationOutcome::Calibrated: return {};
    case InputCalibrationOutcome::ChannelNotActive: return FormatC("Channel%d not ACTIVE.", channel);
    case InputCalibrationOutcome::NoSource: return FormatC("Channel%d must be connected to 1.000Vrms Source", channel);
  }
  // Reached only for a value outside the enumeration.
  return {};
}

std::array<SensorEntry, kCalibratedInputs> ReadSensors(const platform::IniFile& ini) {
  config::Calibration c;
  // Sensitivity and ICP come from the loaded calibration; the date and serial number are read from
  // the keys directly.
  config::LoadCalibration(ini, c);
  std::array<SensorEntry, kCalibratedInputs> rows;
  for (int ch = 1; ch <= kCalibratedInputs; ++ch) {
    const auto i = static_cast<std::size_t>(ch - 1);
    rows[i].sensitivity = c.mvSensitivity[i];
    rows[i].icp = c.icp[i];
    rows[i].calDate = ini.GetString(kSection, FormatC("Cal Date Ch%d", ch), "");
    rows[i].serialNumber = ini.GetString(kSection, FormatC("Serial Number Ch%d", ch), "");
  }
  return rows;
}

SensorApplyResult ApplySensors(const platform::IniFile& ini, config::Calibration& c,
                               const std::array<SensorEntry, kCalibratedInputs>& rows) {
  SensorApplyResult result;
  auto write = [&](const std::string& key, const std::string& value) {
    // Same pattern as WriteGainsAndOffsets: the write runs before the flag is combined.
    result.written = ini.WriteString(kSection, key, value) && result.written;
  };
  for (int ch = 1; ch <= kCalibratedInputs; ++ch) {
    const auto i = static_cast<std::size_t>(ch - 1);
    const SensorEntry& row = rows[i];
    // A sensitivity of 0 or less would divide readings by nothing: the previous stays,
    // and is what the key keeps.
    if (row.sensitivity > 0.0 && std::isfinite(row.sensitivity)) c.mvSensitivity[i] = row.sensitivity;
    // Always writes the value in use, so a rejected entry rewrites the old sensitivity.
    write(FormatC("mV Sensitivity Ch%d", ch), Number(c.mvSensitivity[i]));
    write(FormatC("Cal Date Ch%d", ch), row.calDate);
    write(FormatC("Serial Number Ch%d", ch), row.serialNumber);
    // The ICP key is written only on a change, and iepeChanged tells the caller so.
    if (row.icp != c.icp[i]) {
      c.icp[i] = row.icp;
      result.iepeChanged = true;
      write(FormatC("ICP Ch%d", ch), FormatC("%d", row.icp));
    }
  }
  return result;
}

OutputScaling ScaleOutput(const OutputPoints& p) {
  if (p.gRms2 != p.gRms1) {
    // Example: points (0 G, 0 V) and (100 G, 10 V) give slope 0.1 and intercept 0.
    const double slope = (p.volts2 - p.volts1) / (p.gRms2 - p.gRms1);
    const double intercept = p.volts1 - p.gRms1 * slope;
    if (std::isfinite(slope) && std::isfinite(intercept)) return {OutputScalingKind::Line, slope, intercept};
    return {OutputScalingKind::Invalid};
  }
  // Equal G RMS with different volts gives the flat scaling; identical points give Invalid.
  if (p.volts1 != p.volts2) return {OutputScalingKind::Flat, 0.0, 0.0};
  return {OutputScalingKind::Invalid};
}

OutputApplyResult ApplyOutputScaling(const platform::IniFile& ini, config::Calibration& c, const OutputPoints& p) {
  const OutputScaling scaling = ScaleOutput(p);
  // Invalid points write nothing and leave the calibration unchanged.
  if (scaling.kind == OutputScalingKind::Invalid) return OutputApplyResult::Invalid;
  bool written = ini.WriteString(kSection, "Output V 1", Number(p.volts1));
  written = ini.WriteString(kSection, "Output V 2", Number(p.volts2)) && written;
  written = ini.WriteString(kSection, "Output G RMS 1", Number(p.gRms1)) && written;
  written = ini.WriteString(kSection, "Output G RMS 2", Number(p.gRms2)) && written;
  // Memory is updated even when a key failed to write; NotWritten reports that.
  c.outputV1 = p.volts1;
  c.outputV2 = p.volts2;
  c.outputGRms1 = p.gRms1;
  c.outputGRms2 = p.gRms2;
  c.outputScale = config::OutputScale{scaling.slope, scaling.intercept};
  return written ? OutputApplyResult::Applied : OutputApplyResult::NotWritten;
}

}  // namespace kelvora::daq
