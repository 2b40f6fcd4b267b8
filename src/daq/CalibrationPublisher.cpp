/*
 * Keeps the calibration in force and a list of listeners; Publish stores the new set first, then
 * tells each listener subscribed at that moment.
 */
#include "daq/CalibrationPublisher.h"

#include <algorithm>

namespace kelvora::daq {

void CalibrationPublisher::Subscribe(CalibrationListener* listener) {
  // A null or already listed listener is ignored, so each is told once per change.
  if (listener != nullptr && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
    listeners_.push_back(listener);
  }
}

void CalibrationPublisher::Unsubscribe(CalibrationListener* listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void CalibrationPublisher::Publish(const config::Calibration& calibration, bool iepeChanged) {
  current_ = calibration;
  // A copy: a listener may unsubscribe while it is told.
  const auto listeners = listeners_;
  for (CalibrationListener* listener : listeners) listener->CalibrationChanged(current_, iepeChanged);
}

}  // namespace kelvora::daq
