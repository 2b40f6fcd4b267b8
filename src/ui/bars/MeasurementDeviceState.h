#pragma once
// What the measurement-device bar shows of the device: whether one is set up, whether
// its tasks are configured and running, and the block counters of its two inputs.
#include <string>

#include "daq/DaqSystem.h"

namespace kelvora::ui {

struct MeasurementDeviceState {
  bool present = false;      // a measurement device is set up
  bool configured = false;   // the worker configured its tasks since the last request
  std::string backend;       // the back end it talks to ("simulated", "replay", "daqmx")
  daq::TaskCounters vibration;
  daq::TaskCounters temperature;
};

// One line for the bar: "No measurement device", "Configuring...", or which tasks run.
std::string MeasurementDeviceStatusText(const MeasurementDeviceState& state);

}  // namespace kelvora::ui
