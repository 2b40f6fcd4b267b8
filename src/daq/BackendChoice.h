#pragma once
// Which back end the measurement device talks to: [System Parameters] "Measurement
// Backend" ("simulated", "replay" or "daqmx"; missing: "daqmx" when the vendor library
// loads, else "simulated"), and "Replay File" for the replay.
#include <functional>
#include <memory>
#include <string>

#include "daq/DaqBackend.h"

namespace kelvora::platform { class Clock; }

namespace kelvora::daq {

// What the simulated device reads of the world around it.
struct SimulatedWorld {
  // The run's clock: blocks arrive at the real block rate on this clock (scaled in dry
  // runs). Null: the steady clock.
  platform::Clock* clock = nullptr;
  // A dry run on a virtual clock: no threads of the device's own; the thread that moves
  // the clock serves the blocks as they fall due (DaqBackend::ServeDueEvents).
  bool lockStep = false;
  // The chamber's air temperature in °C, which the thermocouples follow; called from
  // the back end's thread, so it must be safe to call from there.
  std::function<double()> airTemperature;
  // The text file holding the digital-input word ([System Parameters] "Simulated
  // Inputs File"); empty: all inputs 0.
  std::string digitalInputsFile;
  // What the accelerometers measure: the level in g RMS ("Simulated Vibration Level")
  // and the spectrum ("Simulated Vibration Spectrum": "sine F", "random" or "random
  // F1:P1 F2:P2 ...", see VibrationSignal.h).
  double vibrationLevel = 1.0;
  std::string vibrationSpectrum = "random";
  unsigned seed = 1;
};

struct BackendChoice {
  std::string name;        // "simulated", "replay", "daqmx"
  std::string replayFile;  // "Replay File"
};

// The stored choice (the default resolved; a relative "Replay File" is taken from the
// folder of chamber.ini).
BackendChoice StoredBackendChoice(const std::string& chamberIniPath);

// The simulated device's stored settings: the inputs file (relative: from the folder of
// chamber.ini), the vibration level and spectrum. Clock, air temperature and seed are
// left for the caller to set.
SimulatedWorld StoredSimulatedWorld(const std::string& chamberIniPath);

// The back end for `choice`; never null. A back end that cannot work (the vendor
// library missing or of the wrong version, an unreadable replay file) still comes back:
// its calls fail with a clear error text, so the measurement object logs it, retries,
// and the test goes on without that input. `notice` is set to the reason then.
std::unique_ptr<DaqBackend> MakeDaqBackend(const BackendChoice& choice, const SimulatedWorld& world,
                                           std::string& notice);

}  // namespace kelvora::daq
