#pragma once
// Where the calibration pages hand new values to the code that applies them to every
// reading (the measurement device): it subscribes, and hears of each accepted change.
#include <vector>

#include "config/Settings.h"

namespace kelvora::daq {

class CalibrationListener {
 public:
  virtual ~CalibrationListener() = default;
  // The whole set now in force. `iepeChanged`: an excitation flag changed, so the
  // device must be set up again (any running test has been stopped).
  virtual void CalibrationChanged(const config::Calibration& calibration, bool iepeChanged) = 0;
};

class CalibrationPublisher {
 public:
  explicit CalibrationPublisher(config::Calibration initial = {}) : current_(std::move(initial)) {}

  const config::Calibration& current() const { return current_; }
  // The listener must unsubscribe before it goes.
  void Subscribe(CalibrationListener* listener);
  void Unsubscribe(CalibrationListener* listener);
  void Publish(const config::Calibration& calibration, bool iepeChanged);

 private:
  config::Calibration current_;
  std::vector<CalibrationListener*> listeners_;
};

}  // namespace kelvora::daq
