#include "daq/UnavailableBackend.h"

#include "daq/BackendErrors.h"

namespace kelvora::daq {

UnavailableBackend::UnavailableBackend(std::string name, std::string reason)
    : name_(std::move(name)), reason_(std::move(reason)) {}

DaqStatus UnavailableBackend::Fail() const { return backend_error::kUnavailable; }

DaqStatus UnavailableBackend::GetSysDevNames(std::string& names) {
  names.clear();
  return Fail();
}

DaqStatus UnavailableBackend::CreateTask(TaskHandle& task) {
  task = 0;
  return Fail();
}

// The task is reported done alongside the failure, so nothing keyed on "not done yet" stays
// pending.
DaqStatus UnavailableBackend::IsTaskDone(TaskHandle, bool& done) {
  done = true;
  return Fail();
}

DaqStatus UnavailableBackend::ReadAnalogF64(TaskHandle, std::int32_t, double, std::int32_t, double*, std::uint32_t,
                                            std::int32_t& read) {
  read = 0;
  return Fail();
}

DaqStatus UnavailableBackend::ReadDigitalU32(TaskHandle, std::int32_t, double, std::int32_t, std::uint32_t*,
                                             std::uint32_t, std::int32_t& read) {
  read = 0;
  return Fail();
}

DaqStatus UnavailableBackend::WriteAnalogF64(TaskHandle, std::int32_t, bool, double, std::int32_t, const double*,
                                             std::int32_t& written) {
  written = 0;
  return Fail();
}

// Every call fails for the one reason, so that is the text of any error asked about.
std::string UnavailableBackend::GetExtendedErrorInfo() { return reason_; }

// Codes this back end never returns still get their ordinary text from backend_error::Text.
std::string UnavailableBackend::GetErrorString(DaqStatus code) {
  return code == backend_error::kUnavailable ? reason_ : backend_error::Text(code);
}

}  // namespace kelvora::daq
