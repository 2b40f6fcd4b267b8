#pragma once
// What the main frame hands the configuration sheet: the values in force and where the
// pages publish what they apply (units to every open document and graph, labels to the
// graphs and the big display, calibration to the measurement code).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chamber/ChannelLabels.h"
#include "config/Settings.h"
#include "config/Units.h"

namespace kelvora::security { class Security; }

class QWidget;

namespace kelvora::ui {

// The device lists of the measurement object, in the order of the Parameters page.
enum class DeviceRole { Vibration, Temperature, DigitalInputs, Output };

// The sheet's pages, in the order of its tabs and of the Configuration menu.
enum class ConfigPageId {
  Parameters, RemoteInputs, ChannelLabels, SystemCalibration, TemperatureCalibration, AccelSensitivity, Units,
};

struct ConfigSheetLink {
  security::Security* security = nullptr;    // null: the pages apply without a check
  config::UnitChoices unitChoices;
  config::Calibration calibration;
  // A profile definition window is open: the units page refuses changes.
  std::function<bool()> defineTestOpen;
  std::function<void(const config::UnitChoices& choices, const config::UnitFactors& factors)> unitsApplied;
  std::function<void(const chamber::ChannelLabels& labels)> labelsApplied;
  std::function<void(const config::Calibration& calibration, bool iepeChanged)> calibrationApplied;
  // The current RMS reading of vibration input `channel` (0-based); nullopt while no
  // measurement device is present, which disables input calibration.
  std::function<std::optional<double>(int channel)> vibrationRms;
  std::function<bool(int channel)> vibrationChannelEnabled;
  // The measurement device: the names its back end lists (none: the Parameters page's
  // lists hold only the stored names); a device chosen on the page offered to it (false:
  // refused, the stored name stays); the I/O check window, opened over `parent`.
  std::function<std::vector<std::string>()> measurementDevices;
  std::function<bool(DeviceRole role, int index, const std::string& name)> useMeasurementDevice;
  std::function<void(QWidget* parent)> ioCheck;
};

}  // namespace kelvora::ui
