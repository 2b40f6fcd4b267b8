/*
 * Implements the scripted back end declared alongside it. Every DaqBackend call first goes through
 * Record, which adds a journal line and uses up any failure scripted by FailCall. The call then
 * reads or updates its task's state in tasks_. A task exists from a successful CreateTask until
 * ClearTask; calls on any other handle are still journalled but return kInvalidTask. mutex_ guards
 * tasks_, the failure script and the read hold, while the journal has its own lock. Callbacks are
 * copied out under mutex_ and run after it is released.
 */
#include "daq/FakeDaqBackend.h"

#include <algorithm>

#include "platform/Text.h"

namespace kelvora::daq::test {
namespace {

using platform::FormatC;

// T makes journal lines read like "StartTask t1". G prints doubles with %g, so 10240 shows as
// "10240" and 0.1 as "0.1", which tests can match as text.
std::string T(TaskHandle task) { return FormatC("t%llu", static_cast<unsigned long long>(task)); }
std::string G(double value) { return FormatC("%g", value); }

// Returned when a handle is not in tasks_, for example one never created or one already cleared.
constexpr DaqStatus kInvalidTask = -200088;

}  // namespace

// Locked so that lines added on one thread and reads or clears on another never meet inside the
// vector.
void CallJournal::Add(std::string call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

// Returns a copy made under the lock, so the caller can walk it while more calls arrive.
std::vector<std::string> CallJournal::All() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

// rfind(prefix, 0) is 0 only when the line starts with the prefix. So "GetSampClkRate t1" and
// "IsTaskDone t1" are dropped and "StartTask t1" is kept. The lock is taken once, inside All, not
// once per line.
std::vector<std::string> CallJournal::Actions() const {
  std::vector<std::string> actions;
  for (const auto& call : All())
    if (call.rfind("Get", 0) != 0 && call.rfind("IsTaskDone", 0) != 0) actions.push_back(call);
  return actions;
}

void CallJournal::Clear() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

FakeDaqBackend::FakeDaqBackend(std::string devices) : devices_(std::move(devices)) {}

// Replaces any earlier script for the same name. Record counts it down, and a count of zero or
// less never fails.
void FakeDaqBackend::FailCall(const std::string& call, DaqStatus code, int times) {
  std::lock_guard lock(mutex_);
  failures_[call] = {code, times};
}

// The journal is written before mutex_ is taken, so a failing call still shows up. The script
// matches the call name only, not its arguments: FailCall("StartTask", code, 2) fails the next two
// StartTask calls on any task, and later ones return 0. Each failure also becomes the last error
// reported by GetExtendedErrorInfo.
DaqStatus FakeDaqBackend::Record(const std::string& name, const std::string& arguments) {
  journal_->Add(arguments.empty() ? name : name + " " + arguments);
  std::lock_guard lock(mutex_);
  auto found = failures_.find(name);
  if (found == failures_.end() || found->second.second <= 0) return 0;
  --found->second.second;
  lastError_ = found->second.first;
  lastErrorCall_ = name;
  return found->second.first;
}

// The caller must hold mutex_. The pointer stays valid until that entry is erased from the map.
FakeDaqBackend::Task* FakeDaqBackend::Find(TaskHandle task) {
  auto found = tasks_.find(task);
  return found == tasks_.end() ? nullptr : &found->second;
}

// Scans tasks in ascending handle order and returns the first one holding the channel. 0 can mean
// not found because handles start at 1.
TaskHandle FakeDaqBackend::TaskWithChannel(const std::string& channel) const {
  std::lock_guard lock(mutex_);
  for (const auto& [handle, task] : tasks_)
    if (std::find(task.channels.begin(), task.channels.end(), channel) != task.channels.end()) return handle;
  return 0;
}

// The callback is copied under the lock and run after the lock is released. It can therefore call
// back into this object, for example to read samples, without locking mutex_ twice. An unknown
// task, or one with no registered callback, does nothing.
void FakeDaqBackend::FireSamples(TaskHandle task) {
  SamplesCallback callback;
  {
    std::lock_guard lock(mutex_);
    if (Task* t = Find(task)) callback = t->samples;
  }
  if (callback) callback();
}

// Uses the same copy-then-call pattern as FireSamples; the status reaches the callback unchanged.
void FakeDaqBackend::FireDone(TaskHandle task, DaqStatus status) {
  DoneCallback callback;
  {
    std::lock_guard lock(mutex_);
    if (Task* t = Find(task)) callback = t->done;
  }
  if (callback) callback(status);
}

// Sets the flag that ReadAnalogF64 checks after journalling; only ReleaseRead clears it.
void FakeDaqBackend::HoldNextRead() {
  std::lock_guard lock(mutex_);
  holdRead_ = true;
}

// Blocks the test until a read is waiting inside ReadAnalogF64. Returns at once if one already is.
void FakeDaqBackend::WaitUntilReadHeld() {
  std::unique_lock lock(mutex_);
  readHeld_.wait(lock, [this] { return readIsHeld_; });
}

// Clearing holdRead_ before notifying makes the waiting read's predicate true; the read then
// resets readIsHeld_ itself.
void FakeDaqBackend::ReleaseRead() {
  std::lock_guard lock(mutex_);
  holdRead_ = false;
  readHeld_.notify_all();
}

void FakeDaqBackend::SetDigitalWord(std::uint32_t word) {
  std::lock_guard lock(mutex_);
  digitalWord_ = word;
}

// A scripted failure hands back an empty name list instead of the configured devices.
DaqStatus FakeDaqBackend::GetSysDevNames(std::string& names) {
  const DaqStatus status = Record("GetSysDevNames", "");
  names = status < 0 ? "" : devices_;
  return status;
}

DaqStatus FakeDaqBackend::ResetDevice(const std::string& device) { return Record("ResetDevice", device); }

// The handle is looked up first so the journal line can name it, and nextTask_ advances only on
// success. Example: with nextTask_ at 3 and one scripted failure, the journal shows "CreateTask
// t3" twice and the retry returns 3.
DaqStatus FakeDaqBackend::CreateTask(TaskHandle& task) {
  TaskHandle handle;
  {
    std::lock_guard lock(mutex_);
    handle = nextTask_;
  }
  const DaqStatus status = Record("CreateTask", T(handle));
  if (status < 0) return status;
  std::lock_guard lock(mutex_);
  ++nextTask_;
  tasks_[handle] = Task{};
  task = handle;
  return 0;
}

DaqStatus FakeDaqBackend::StartTask(TaskHandle task) { return Record("StartTask", T(task)); }
DaqStatus FakeDaqBackend::StopTask(TaskHandle task) { return Record("StopTask", T(task)); }

// The entry is erased even when a failure is scripted, and in that case the scripted code is
// returned. An unknown handle gives kInvalidTask.
DaqStatus FakeDaqBackend::ClearTask(TaskHandle task) {
  const DaqStatus status = Record("ClearTask", T(task));
  std::lock_guard lock(mutex_);
  return tasks_.erase(task) ? status : kInvalidTask;
}

DaqStatus FakeDaqBackend::WaitUntilTaskDone(TaskHandle task, double timeoutSeconds) {
  return Record("WaitUntilTaskDone", T(task) + " " + G(timeoutSeconds));
}

// Reports not done on every call, so a caller polling for completion never sees it here.
DaqStatus FakeDaqBackend::IsTaskDone(TaskHandle task, bool& done) {
  done = false;
  return Record("IsTaskDone", T(task));
}

// The channel is appended only on success. Its position in channels becomes its index c in
// ReadAnalogF64 and GetColdJunctionTemperature.
DaqStatus FakeDaqBackend::CreateAIVoltageChan(TaskHandle task, const std::string& channel, std::int32_t terminalConfig,
                                              double min, double max, std::int32_t units) {
  const DaqStatus status = Record("CreateAIVoltageChan", T(task) + " " + channel + " " +
                                                             std::to_string(terminalConfig) + " " + G(min) + " " +
                                                             G(max) + " " + std::to_string(units));
  std::lock_guard lock(mutex_);
  Task* t = Find(task);
  if (!t) return kInvalidTask;
  if (status >= 0) t->channels.push_back(channel);
  return status;
}

// The coupling is stored whenever the task exists, whatever status is returned, so GetAICoupling
// can read it back.
DaqStatus FakeDaqBackend::SetAICoupling(TaskHandle task, const std::string& channel, std::int32_t coupling) {
  const DaqStatus status = Record("SetAICoupling", T(task) + " " + channel + " " + std::to_string(coupling));
  std::lock_guard lock(mutex_);
  if (Task* t = Find(task)) t->coupling[channel] = coupling;
  return status;
}

DaqStatus FakeDaqBackend::SetAIExcitSrc(TaskHandle task, const std::string& channel, std::int32_t source) {
  const DaqStatus status = Record("SetAIExcitSrc", T(task) + " " + channel + " " + std::to_string(source));
  std::lock_guard lock(mutex_);
  if (Task* t = Find(task)) t->excitation[channel] = source;
  return status;
}

DaqStatus FakeDaqBackend::SetAIExcitVoltageOrCurrent(TaskHandle task, const std::string& channel, std::int32_t kind) {
  return Record("SetAIExcitVoltageOrCurrent", T(task) + " " + channel + " " + std::to_string(kind));
}

DaqStatus FakeDaqBackend::SetAIExcitVal(TaskHandle task, const std::string& channel, double value) {
  return Record("SetAIExcitVal", T(task) + " " + channel + " " + G(value));
}

// A channel with no stored coupling gives kInvalidTask. Otherwise the stored value comes back with
// the call's scripted status.
DaqStatus FakeDaqBackend::GetAICoupling(TaskHandle task, const std::string& channel, std::int32_t& coupling) {
  const DaqStatus status = Record("GetAICoupling", T(task) + " " + channel);
  std::lock_guard lock(mutex_);
  Task* t = Find(task);
  if (!t || !t->coupling.count(channel)) return kInvalidTask;
  coupling = t->coupling[channel];
  return status;
}

DaqStatus FakeDaqBackend::GetAIExcitSrc(TaskHandle task, const std::string& channel, std::int32_t& source) {
  const DaqStatus status = Record("GetAIExcitSrc", T(task) + " " + channel);
  std::lock_guard lock(mutex_);
  Task* t = Find(task);
  if (!t || !t->excitation.count(channel)) return kInvalidTask;
  source = t->excitation[channel];
  return status;
}

// The thermocouple flag covers the whole task: once it is set, every channel of the task reads
// TemperatureSample in ReadAnalogF64.
DaqStatus FakeDaqBackend::CreateAIThrmcplChan(TaskHandle task, const std::string& channel, double min, double max,
                                              std::int32_t units, std::int32_t thermocoupleType,
                                              std::int32_t cjcSource, double cjcValue) {
  const DaqStatus status =
      Record("CreateAIThrmcplChan", T(task) + " " + channel + " " + G(min) + " " + G(max) + " " +
                                        std::to_string(units) + " " + std::to_string(thermocoupleType) + " " +
                                        std::to_string(cjcSource) + " " + G(cjcValue));
  std::lock_guard lock(mutex_);
  Task* t = Find(task);
  if (!t) return kInvalidTask;
  if (status >= 0) {
    t->channels.push_back(channel);
    t->thermocouple = true;
  }
  return status;
}

DaqStatus FakeDaqBackend::SetAIAutoZeroMode(TaskHandle task, const std::string& channel, std::int32_t mode) {
  return Record("SetAIAutoZeroMode", T(task) + " " + channel + " " + std::to_string(mode));
}

DaqStatus FakeDaqBackend::SetAIADCTimingMode(TaskHandle task, const std::string& channel, std::int32_t mode) {
  return Record("SetAIADCTimingMode", T(task) + " " + channel + " " + std::to_string(mode));
}

// The temperature is 23 plus 0.25 per channel position, so the channel at index 1 reads 23.25. A
// name not in the task takes the index equal to the channel count, so with two channels it reads
// 23.5.
DaqStatus FakeDaqBackend::GetColdJunctionTemperature(TaskHandle task, const std::string& channel, double& celsius) {
  const DaqStatus status = Record("GetColdJunctionTemperature", T(task) + " " + channel);
  std::lock_guard lock(mutex_);
  Task* t = Find(task);
  if (!t) return kInvalidTask;
  const auto index = std::find(t->channels.begin(), t->channels.end(), channel) - t->channels.begin();
  celsius = 23.0 + 0.25 * static_cast<double>(index);
  return status;
}

DaqStatus FakeDaqBackend::CreateAOVoltageChan(TaskHandle task, const std::string& channel, double min, double max,
                                              std::int32_t units) {
  const DaqStatus status = Record("CreateAOVoltageChan", T(task) + " " + channel + " " + G(min) + " " + G(max) +
                                                             " " + std::to_string(units));
  std::lock_guard lock(mutex_);
  Task* t = Find(task);
  if (!t) return kInvalidTask;
  if (status >= 0) t->channels.push_back(channel);
  return status;
}

// The whole lines string is kept as a single channel entry.
DaqStatus FakeDaqBackend::CreateDIChan(TaskHandle task, const std::string& lines, std::int32_t lineGrouping) {
  const DaqStatus status = Record("CreateDIChan", T(task) + " " + lines + " " + std::to_string(lineGrouping));
  std::lock_guard lock(mutex_);
  Task* t = Find(task);
  if (!t) return kInvalidTask;
  if (status >= 0) t->channels.push_back(lines);
  return status;
}

// The source is quoted in the journal so an empty one shows as ''. Rate and source are kept only
// on success, with an empty source stored as OnboardClock.
DaqStatus FakeDaqBackend::CfgSampClkTiming(TaskHandle task, const std::string& source, double rate,
                                           std::int32_t activeEdge, std::int32_t sampleMode,
                                           std::uint64_t samplesPerChannel) {
  const DaqStatus status =
      Record("CfgSampClkTiming", T(task) + " '" + source + "' " + G(rate) + " " + std::to_string(activeEdge) + " " +
                                     std::to_string(sampleMode) + " " + std::to_string(samplesPerChannel));
  std::lock_guard lock(mutex_);
  if (Task* t = Find(task); t && status >= 0) {
    t->rate = rate;
    t->source = source.empty() ? "OnboardClock" : source;
  }
  return status;
}

DaqStatus FakeDaqBackend::GetSampClkRate(TaskHandle task, double& rate) {
  const DaqStatus status = Record("GetSampClkRate", T(task));
  std::lock_guard lock(mutex_);
  Task* t = Find(task);
  if (!t) return kInvalidTask;
  rate = t->rate;
  return status;
}

DaqStatus FakeDaqBackend::GetSampClkSrc(TaskHandle task, std::string& source) {
  const DaqStatus status = Record("GetSampClkSrc", T(task));
  std::lock_guard lock(mutex_);
  Task* t = Find(task);
  if (!t) return kInvalidTask;
  source = t->source;
  return status;
}

// The divisor is set before journalling, so it is filled even when a failure is scripted.
DaqStatus FakeDaqBackend::GetSampClkTimebaseDiv(TaskHandle task, std::uint32_t& divisor) {
  divisor = 1;
  return Record("GetSampClkTimebaseDiv", T(task));
}

DaqStatus FakeDaqBackend::GetSampTimingType(TaskHandle task, std::int32_t& type) {
  type = daqmx::kSampleClock;
  return Record("GetSampTimingType", T(task));
}

// The callback is kept only on success and replaces any earlier one for the task.
DaqStatus FakeDaqBackend::RegisterEveryNSamplesEvent(TaskHandle task, std::int32_t eventType, std::uint32_t samples,
                                                     SamplesCallback callback) {
  const DaqStatus status =
      Record("RegisterEveryNSamplesEvent", T(task) + " " + std::to_string(eventType) + " " + std::to_string(samples));
  std::lock_guard lock(mutex_);
  Task* t = Find(task);
  if (!t) return kInvalidTask;
  if (status >= 0) t->samples = std::move(callback);
  return status;
}

DaqStatus FakeDaqBackend::RegisterDoneEvent(TaskHandle task, DoneCallback callback) {
  const DaqStatus status = Record("RegisterDoneEvent", T(task));
  std::lock_guard lock(mutex_);
  Task* t = Find(task);
  if (!t) return kInvalidTask;
  if (status >= 0) t->done = std::move(callback);
  return status;
}

// After journalling, the read may wait here as arranged by HoldNextRead, before the task and
// status checks. Data is laid out channel by channel. With two voltage channels and 3 samples per
// channel, data becomes 0, 1, 2, 100, 101, 102 and read is set to 3.
DaqStatus FakeDaqBackend::ReadAnalogF64(TaskHandle task, std::int32_t samplesPerChannel, double timeoutSeconds,
                                        std::int32_t fillMode, double* data, std::uint32_t arraySize,
                                        std::int32_t& read) {
  const DaqStatus status =
      Record("ReadAnalogF64", T(task) + " " + std::to_string(samplesPerChannel) + " " + G(timeoutSeconds) + " " +
                                  std::to_string(fillMode) + " " + std::to_string(arraySize));
  std::unique_lock lock(mutex_);
  if (holdRead_) {
    readIsHeld_ = true;
    readHeld_.notify_all();
    readHeld_.wait(lock, [this] { return !holdRead_; });
    readIsHeld_ = false;
  }
  Task* t = Find(task);
  if (!t) return kInvalidTask;
  if (status < 0) return status;
  const auto channels = static_cast<int>(t->channels.size());
  // The product is computed in 64 bits so a large sample count cannot wrap before the comparison.
  if (static_cast<std::uint64_t>(channels) * static_cast<std::uint64_t>(samplesPerChannel) > arraySize)
    return -200229;  // buffer too small
  for (int c = 0; c < channels; ++c)
    for (int j = 0; j < samplesPerChannel; ++j)
      data[c * samplesPerChannel + j] = t->thermocouple ? TemperatureSample(c, j) : VoltageSample(c, j);
  read = samplesPerChannel;
  return status;
}

// Never waits on the hold. It writes only data[0] and sets read to 1, whatever samplesPerChannel
// asks for.
DaqStatus FakeDaqBackend::ReadDigitalU32(TaskHandle task, std::int32_t samplesPerChannel, double timeoutSeconds,
                                         std::int32_t fillMode, std::uint32_t* data, std::uint32_t arraySize,
                                         std::int32_t& read) {
  const DaqStatus status =
      Record("ReadDigitalU32", T(task) + " " + std::to_string(samplesPerChannel) + " " + G(timeoutSeconds) + " " +
                                   std::to_string(fillMode) + " " + std::to_string(arraySize));
  if (status < 0) return status;
  std::lock_guard lock(mutex_);
  if (!Find(task)) return kInvalidTask;
  data[0] = digitalWord_;
  read = 1;
  return status;
}

// Only the first sample is journalled. written is 0 on a scripted failure and the requested count
// otherwise.
DaqStatus FakeDaqBackend::WriteAnalogF64(TaskHandle task, std::int32_t samplesPerChannel, bool autoStart,
                                         double timeoutSeconds, std::int32_t dataLayout, const double* data,
                                         std::int32_t& written) {
  const DaqStatus status =
      Record("WriteAnalogF64", T(task) + " " + std::to_string(samplesPerChannel) + " " + (autoStart ? "1" : "0") +
                                   " " + G(timeoutSeconds) + " " + std::to_string(dataLayout) + " " + G(data[0]));
  written = status < 0 ? 0 : samplesPerChannel;
  return status;
}

// Reports the most recent scripted failure; before any failure the code is 0 and the call name is
// empty.
std::string FakeDaqBackend::GetExtendedErrorInfo() {
  std::lock_guard lock(mutex_);
  return FormatC("Fake error %d in %s", lastError_, lastErrorCall_.c_str());
}

std::string FakeDaqBackend::GetErrorString(DaqStatus code) { return FormatC("Fake error %d", code); }

}  // namespace kelvora::daq::test
