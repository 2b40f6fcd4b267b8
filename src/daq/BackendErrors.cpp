/*
 * Turns back-end status codes into fixed texts and keeps the last error text per thread. Text
 * searches the table for the code. Fail stores that text, plus any details, in a thread_local
 * string and returns the code unchanged, so a failing call can end with it. LastErrorText returns
 * that string, so a thread sees only errors from its own calls.
 */
#include "daq/BackendErrors.h"

namespace kelvora::daq::backend_error {
namespace {

struct Entry {
  DaqStatus code;
  const char* text;
};

constexpr Entry kTexts[] = {
    {kInvalidTask, "The task does not exist or has been cleared."},
    {kUnknownDevice, "The device does not exist."},
    {kUnknownChannel, "The physical channel does not exist on this device."},
    {kDuplicateChannel, "The channel is already in the task."},
    {kMixedChannels, "A task holds channels of one kind only: analog inputs, analog outputs or digital inputs."},
    {kNoChannels, "The task has no channels."},
    {kTaskRunning, "The task is running; stop it before changing it."},
    {kTaskNotRunning, "The task is not running."},
    {kBadTiming, "The sample clock settings are not valid for this task."},
    {kNoSampleClock, "The task has no sample clock."},
    {kBadArgument, "A value passed to the call is not valid."},
    {kArrayTooSmall, "The array is too small for the samples requested."},
    {kReadTimeout, "The samples requested were not acquired within the time-out."},
    {kWrongChannelKind, "The call does not apply to this channel or task."},
    {kValueOutOfRange, "The value lies outside the channel's range."},
    {kWaitTimeout, "The task did not finish within the time-out."},
    {kUnavailable, "The measurement back end is not available."},
};

// Per thread, so a failure on a back end's own thread never overwrites the text another thread
// reads; empty until that thread first calls Fail.
thread_local std::string lastError;

}  // namespace

std::string Text(DaqStatus code) {
  // Zero is success and has no text.
  if (code == 0) return {};
  for (const Entry& e : kTexts) {
    if (e.code == code) return e.text;
  }
  // A code missing from the table, such as -5, gives "Error -5".
  return "Error " + std::to_string(code);
}

DaqStatus Fail(DaqStatus code, const std::string& details) {
  // Overwrites whatever this thread recorded before.
  lastError = Text(code);
  // The line break appears only when there are details, so a bare code leaves no trailing break.
  if (!details.empty()) lastError += "\n" + details;
  return code;
}

std::string LastErrorText() { return lastError; }

}  // namespace kelvora::daq::backend_error
