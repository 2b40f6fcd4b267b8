#pragma once
// What the main frame hands the configuration sheet: the values in force and where the
// pages publish what they apply (units to every open document and graph, labels to the
// graphs and the big display, calibration to the measurement code).
#include <functional>
#include <optional>

#include "app/Settings.h"
#include "app/Units.h"
#include "chamber/ChannelLabels.h"

namespace kelvora::app { class Security; }

namespace kelvora::ui {

// The sheet's pages, in the order of its tabs and of the Configuration menu.
enum class ConfigPageId {
  Parameters, RemoteInputs, ChannelLabels, SystemCalibration, TemperatureCalibration, AccelSensitivity, Units,
};

struct ConfigSheetLink {
  app::Security* security = nullptr;    // null: the pages apply without a check
  app::UnitChoices unitChoices;
  app::Calibration calibration;
  // A profile definition window is open: the units page refuses changes.
  std::function<bool()> defineTestOpen;
  std::function<void(const app::UnitChoices& choices, const app::UnitFactors& factors)> unitsApplied;
  std::function<void(const chamber::ChannelLabels& labels)> labelsApplied;
  std::function<void(const app::Calibration& calibration, bool iepeChanged)> calibrationApplied;
  // The current RMS reading of vibration input `channel` (0-based); nullopt while no
  // measurement device is present, which disables input calibration.
  std::function<std::optional<double>(int channel)> vibrationRms;
  std::function<bool(int channel)> vibrationChannelEnabled;
};

}  // namespace kelvora::ui
