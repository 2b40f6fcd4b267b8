// A stand-in for the vendor's acquisition library, built only for the tests: it exports
// the C functions the vendor back end looks up, records every call with its arguments,
// serves recognisable samples and fires each started task's callbacks from a thread
// of its own, as the real library does. A few extra functions let a test steer it.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "daq/DaqmxApi.h"

namespace {

using namespace std::chrono_literals;

// The status for a handle this library never gave out or has cleared, and for a read whose array
// cannot hold every channel's samples.
constexpr std::int32_t kInvalidTask = -200088;
constexpr std::int32_t kBufferTooSmall = -200229;
// Blocks arrive far faster than a real clock would deliver them, so tests stay short.
constexpr auto kCallbackPeriod = 5ms;

// Held by shared_ptr, so a Run thread or a Find caller keeps the task alive after DAQmxClearTask
// erases it from gTasks. The atomic flags are read by Run without gMutex; the other fields are
// written under it.
struct Task {
  int number = 0;
  std::vector<std::string> channels;
  bool thermocouple = false;
  double rate = 0.0;
  std::string source;
  // The last coupling or excitation source set for each channel name, read back by the getters;
  // the other per-channel setters only log.
  std::map<std::string, std::int32_t> coupling, excitation;
  DAQmxEveryNSamplesCallback everyN = nullptr;
  void* everyNData = nullptr;
  std::int32_t eventType = 0;
  std::uint32_t samples = 0;
  DAQmxDoneCallback done = nullptr;
  void* doneData = nullptr;
  // Only started when a callback was registered; moved out by StopThread.
  std::thread thread;
  // running holds from start until stop or finish; stop makes Run exit; finish makes Run call the
  // done callback once and exit.
  std::atomic<bool> running{false}, stop{false}, finish{false};
  std::atomic<std::int32_t> finishStatus{0};
};

// Guards every global and the non-atomic Task fields. Run calls callbacks without it, so a
// callback may call these functions back without deadlock.
std::mutex gMutex;
// Keyed by the handle, which is the Task object's own address.
std::map<DAQmxTask, std::shared_ptr<Task>> gTasks;
std::vector<std::string> gCalls;
int gNextTask = 1;
std::uint32_t gVersion[3] = {21, 3, 0};
// The last failure, which DAQmxGetExtendedErrorInfo turns into text.
std::int32_t gLastError = 0;
std::uint32_t gDigitalWord = 0xA5;
const char* const kDevices = "SimMod1, SimMod2, SimMod3, SimMod4, SimMod5";

// %g keeps six significant digits with no trailing zeros, so 0.002 logs as 0.002 and 5000.0 as
// 5000.
std::string G(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string N(std::int64_t value) { return std::to_string(value); }

void Note(const std::string& call) {
  std::lock_guard lock(gMutex);
  gCalls.push_back(call);
}

// The returned copy keeps the task alive while the caller uses it, even if another thread clears
// it.
std::shared_ptr<Task> Find(DAQmxTask task) {
  std::lock_guard lock(gMutex);
  auto found = gTasks.find(task);
  return found == gTasks.end() ? nullptr : found->second;
}

// Stores the code for the extended-error text and returns it as the status.
std::int32_t Fail(std::int32_t code) {
  std::lock_guard lock(gMutex);
  gLastError = code;
  return code;
}

// "DAQmxCall #task args", or the invalid-task error for a handle we never gave out.
std::int32_t Call(const char* name, DAQmxTask handle, const std::string& args, std::shared_ptr<Task>& task) {
  // An unknown handle fails without a log entry; a known one logs its task number, not its
  // address.
  task = Find(handle);
  if (!task) return Fail(kInvalidTask);
  Note(std::string(name) + " #" + N(task->number) + (args.empty() ? "" : " " + args));
  return 0;
}

void CopyText(const std::string& text, char* out, std::uint32_t size) {
  if (!out || size == 0) return;
  // Truncates to size - 1 and always terminates. Example: "abc" into size 3 gives "ab". A null or
  // zero-size buffer is left untouched.
  const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

void Run(DAQmxTask handle, std::shared_ptr<Task> task) {
  while (!task->stop) {
    // stop is checked again after the sleep, so a stop during the sleep fires no more callbacks.
    std::this_thread::sleep_for(kCallbackPeriod);
    if (task->stop) break;
    if (task->finish) {
      // running drops before the done callback, so DAQmxIsTaskDone reports done from inside it.
      // finish wins over the every-N callback, and done runs only once.
      task->running = false;
      if (task->done) task->done(handle, task->finishStatus, task->doneData);
      return;
    }
    if (task->everyN) task->everyN(handle, task->eventType, task->samples, task->everyNData);
  }
}

// Ends the task's thread; from inside one of its own callbacks the thread is let go
// and ends by itself.
void StopThread(Task& task) {
  // The flags go up first, so Run exits at its next check.
  task.stop = true;
  task.running = false;
  std::thread thread;
  {
    std::lock_guard lock(gMutex);
    // The thread is moved out under the lock, so only one caller gets it; a later stop finds it
    // not joinable and returns.
    thread = std::move(task.thread);
  }
  if (!thread.joinable()) return;
  // A std::thread cannot join itself (join throws), so from its own callback it is detached. Run
  // returns after the callback, and its shared_ptr keeps the Task alive.
  if (thread.get_id() == std::this_thread::get_id()) {
    thread.detach();
  } else {
    thread.join();
  }
}

}  // namespace

// --- the library's functions -----------------------------------------------------------

std::int32_t DAQmxCreateTask(const char* name, DAQmxTask* task) {
  // The Task is made outside the lock; its address becomes the handle.
  auto created = std::make_shared<Task>();
  std::lock_guard lock(gMutex);
  created->number = gNextTask++;
  *task = created.get();
  gTasks[*task] = created;
  // A null name logs as ''.
  gCalls.push_back("DAQmxCreateTask #" + N(created->number) + " '" + (name ? name : "") + "'");
  return 0;
}

std::int32_t DAQmxStartTask(DAQmxTask handle) {
  std::shared_ptr<Task> task;
  if (const std::int32_t status = Call("DAQmxStartTask", handle, "", task)) return status;
  // A start on a running task is logged but starts no second thread.
  if (task->running.exchange(true)) return 0;
  // Cleared so a thread started after an earlier stop does not exit at once.
  task->stop = false;
  // A task with no callbacks, such as the output and digital tasks, gets no thread.
  if (task->everyN || task->done) {
    std::lock_guard lock(gMutex);
    task->thread = std::thread(Run, handle, task);
  }
  return 0;
}

std::int32_t DAQmxStopTask(DAQmxTask handle) {
  std::shared_ptr<Task> task;
  if (const std::int32_t status = Call("DAQmxStopTask", handle, "", task)) return status;
  // The task stays in gTasks, so it can be started again.
  StopThread(*task);
  return 0;
}

std::int32_t DAQmxClearTask(DAQmxTask handle) {
  std::shared_ptr<Task> task;
  if (const std::int32_t status = Call("DAQmxClearTask", handle, "", task)) return status;
  StopThread(*task);
  std::lock_guard lock(gMutex);
  // Erased only after its thread was joined or detached.
  gTasks.erase(handle);
  return 0;
}

std::int32_t DAQmxWaitUntilTaskDone(DAQmxTask handle, double timeoutSeconds) {
  std::shared_ptr<Task> task;
  // Only logs; it returns at once without waiting.
  return Call("DAQmxWaitUntilTaskDone", handle, G(timeoutSeconds), task);
}

std::int32_t DAQmxIsTaskDone(DAQmxTask handle, std::uint32_t* done) {
  std::shared_ptr<Task> task;
  if (const std::int32_t status = Call("DAQmxIsTaskDone", handle, "", task)) return status;
  *done = task->running ? 0 : 1;
  return 0;
}

std::int32_t DAQmxResetDevice(const char* device) {
  // Only logged; no task is affected.
  Note(std::string("DAQmxResetDevice ") + device);
  return 0;
}

std::int32_t DAQmxGetSysDevNames(char* names, std::uint32_t size) {
  // Asked with no room, the library answers with the room it needs.
  if (!names || size == 0) return static_cast<std::int32_t>(std::strlen(kDevices) + 1);
  CopyText(kDevices, names, size);
  return 0;
}

std::int32_t DAQmxCreateAIVoltageChan(DAQmxTask handle, const char* channel, const char*, std::int32_t terminalConfig,
                                      double min, double max, std::int32_t units, const char*) {
  std::shared_ptr<Task> task;
  const std::string args = std::string(channel) + " " + N(terminalConfig) + " " + G(min) + " " + G(max) + " " + N(units);
  if (const std::int32_t status = Call("DAQmxCreateAIVoltageChan", handle, args, task)) return status;
  std::lock_guard lock(gMutex);
  // The channel list sets how many channels each read fills.
  task->channels.push_back(channel);
  return 0;
}

namespace {
std::int32_t SetChannelValue(const char* name, DAQmxTask handle, const char* channel, std::int32_t value,
                             std::map<std::string, std::int32_t> Task::*field) {
  std::shared_ptr<Task> task;
  if (const std::int32_t status = Call(name, handle, std::string(channel) + " " + N(value), task)) return status;
  // A null field means a setting that is only logged; otherwise the value is stored under the
  // channel name, and a repeat overwrites it.
  if (field) {
    std::lock_guard lock(gMutex);
    ((*task).*field)[channel] = value;
  }
  return 0;
}

std::int32_t GetChannelValue(DAQmxTask handle, const char* channel, std::int32_t* value,
                             std::map<std::string, std::int32_t> Task::*field) {
  // Not logged; a channel with nothing set returns -200452 and records it.
  std::shared_ptr<Task> task = Find(handle);
  if (!task) return Fail(kInvalidTask);
  std::lock_guard lock(gMutex);
  auto found = ((*task).*field).find(channel);
  if (found == ((*task).*field).end()) {
    gLastError = -200452;  // property not applicable
    return gLastError;
  }
  *value = found->second;
  return 0;
}
}  // namespace

std::int32_t DAQmxSetAICoupling(DAQmxTask handle, const char* channel, std::int32_t value) {
  return SetChannelValue("DAQmxSetAICoupling", handle, channel, value, &Task::coupling);
}
std::int32_t DAQmxSetAIExcitSrc(DAQmxTask handle, const char* channel, std::int32_t value) {
  return SetChannelValue("DAQmxSetAIExcitSrc", handle, channel, value, &Task::excitation);
}
std::int32_t DAQmxSetAIExcitVoltageOrCurrent(DAQmxTask handle, const char* channel, std::int32_t value) {
  return SetChannelValue("DAQmxSetAIExcitVoltageOrCurrent", handle, channel, value, nullptr);
}
std::int32_t DAQmxSetAIExcitVal(DAQmxTask handle, const char* channel, double value) {
  std::shared_ptr<Task> task;
  return Call("DAQmxSetAIExcitVal", handle, std::string(channel) + " " + G(value), task);
}
std::int32_t DAQmxGetAICoupling(DAQmxTask handle, const char* channel, std::int32_t* value) {
  return GetChannelValue(handle, channel, value, &Task::coupling);
}
std::int32_t DAQmxGetAIExcitSrc(DAQmxTask handle, const char* channel, std::int32_t* value) {
  return GetChannelValue(handle, channel, value, &Task::excitation);
}

std::int32_t DAQmxCreateAIThrmcplChan(DAQmxTask handle, const char* channel, const char*, double min, double max,
                                      std::int32_t units, std::int32_t thermocoupleType, std::int32_t cjcSource,
                                      double cjcValue, const char*) {
  std::shared_ptr<Task> task;
  const std::string args = std::string(channel) + " " + G(min) + " " + G(max) + " " + N(units) + " " +
                           N(thermocoupleType) + " " + N(cjcSource) + " " + G(cjcValue);
  if (const std::int32_t status = Call("DAQmxCreateAIThrmcplChan", handle, args, task)) return status;
  std::lock_guard lock(gMutex);
  task->channels.push_back(channel);
  // One thermocouple channel switches every read of the task to the 20 + c pattern.
  task->thermocouple = true;
  return 0;
}
std::int32_t DAQmxSetAIAutoZeroMode(DAQmxTask handle, const char* channel, std::int32_t value) {
  return SetChannelValue("DAQmxSetAIAutoZeroMode", handle, channel, value, nullptr);
}
std::int32_t DAQmxSetAIADCTimingMode(DAQmxTask handle, const char* channel, std::int32_t value) {
  return SetChannelValue("DAQmxSetAIADCTimingMode", handle, channel, value, nullptr);
}
std::int32_t DAQmxGetAIThrmcplCJCVal(DAQmxTask handle, const char*, double* celsius) {
  // Not logged; 24.5 for any channel of a known task.
  if (!Find(handle)) return Fail(kInvalidTask);
  *celsius = 24.5;
  return 0;
}

std::int32_t DAQmxCreateAOVoltageChan(DAQmxTask handle, const char* channel, const char*, double min, double max,
                                      std::int32_t units, const char*) {
  std::shared_ptr<Task> task;
  return Call("DAQmxCreateAOVoltageChan", handle, std::string(channel) + " " + G(min) + " " + G(max) + " " + N(units),
              task);
}
std::int32_t DAQmxCreateDIChan(DAQmxTask handle, const char* lines, const char*, std::int32_t lineGrouping) {
  std::shared_ptr<Task> task;
  return Call("DAQmxCreateDIChan", handle, std::string(lines) + " " + N(lineGrouping), task);
}

std::int32_t DAQmxCfgSampClkTiming(DAQmxTask handle, const char* source, double rate, std::int32_t activeEdge,
                                   std::int32_t sampleMode, std::uint64_t samplesPerChannel) {
  std::shared_ptr<Task> task;
  const std::string src = source ? source : "(default)";
  const std::string args =
      src + " " + G(rate) + " " + N(activeEdge) + " " + N(sampleMode) + " " + N(static_cast<std::int64_t>(samplesPerChannel));
  if (const std::int32_t status = Call("DAQmxCfgSampClkTiming", handle, args, task)) return status;
  std::lock_guard lock(gMutex);
  task->rate = rate;
  // A null source logs as "(default)" but is stored as "OnboardClock", the name DAQmxGetSampClkSrc
  // later reports.
  task->source = source ? source : "OnboardClock";
  return 0;
}
std::int32_t DAQmxGetSampClkRate(DAQmxTask handle, double* rate) {
  std::shared_ptr<Task> task = Find(handle);
  if (!task) return Fail(kInvalidTask);
  std::lock_guard lock(gMutex);
  *rate = task->rate;
  return 0;
}
std::int32_t DAQmxGetSampClkSrc(DAQmxTask handle, char* source, std::uint32_t size) {
  std::shared_ptr<Task> task = Find(handle);
  if (!task) return Fail(kInvalidTask);
  std::lock_guard lock(gMutex);
  CopyText(task->source, source, size);
  return 0;
}
std::int32_t DAQmxGetSampClkTimebaseDiv(DAQmxTask handle, std::uint32_t* divisor) {
  if (!Find(handle)) return Fail(kInvalidTask);
  *divisor = 1;
  return 0;
}
std::int32_t DAQmxGetSampTimingType(DAQmxTask handle, std::int32_t* type) {
  if (!Find(handle)) return Fail(kInvalidTask);
  *type = 10388;
  return 0;
}

std::int32_t DAQmxRegisterEveryNSamplesEvent(DAQmxTask handle, std::int32_t eventType, std::uint32_t samples,
                                             std::uint32_t options, DAQmxEveryNSamplesCallback callback, void* data) {
  std::shared_ptr<Task> task;
  const std::string args = N(eventType) + " " + N(samples) + " " + N(options);
  if (const std::int32_t status = Call("DAQmxRegisterEveryNSamplesEvent", handle, args, task)) return status;
  std::lock_guard lock(gMutex);
  // Run fires this callback each period with the stored eventType and samples, whatever the
  // configured rate.
  task->everyN = callback;
  task->everyNData = data;
  task->eventType = eventType;
  task->samples = samples;
  return 0;
}
std::int32_t DAQmxRegisterDoneEvent(DAQmxTask handle, std::uint32_t options, DAQmxDoneCallback callback, void* data) {
  std::shared_ptr<Task> task;
  if (const std::int32_t status = Call("DAQmxRegisterDoneEvent", handle, N(options), task)) return status;
  std::lock_guard lock(gMutex);
  task->done = callback;
  task->doneData = data;
  return 0;
}

// Voltage channel c reads 0.25 * (c + 1) V, thermocouple channel c 20 + c °C.
std::int32_t DAQmxReadAnalogF64(DAQmxTask handle, std::int32_t samplesPerChannel, double, std::uint32_t fillMode,
                                double* data, std::uint32_t arraySize, std::int32_t* read, std::uint32_t*) {
  std::shared_ptr<Task> task = Find(handle);
  if (!task) return Fail(kInvalidTask);
  std::lock_guard lock(gMutex);
  const std::size_t channels = task->channels.size();
  // Example: 4 channels of 1024 samples need an arraySize of at least 4096, or kBufferTooSmall is
  // returned and recorded. Reads are not logged.
  if (channels * static_cast<std::size_t>(samplesPerChannel) > arraySize) {
    gLastError = kBufferTooSmall;
    return gLastError;
  }
  for (std::size_t c = 0; c < channels; ++c) {
    const double value = task->thermocouple ? 20.0 + static_cast<double>(c) : 0.25 * static_cast<double>(c + 1);
    for (std::int32_t j = 0; j < samplesPerChannel; ++j) {
      // Grouped by channel: one channel's samples after the other's.
      const std::size_t at = fillMode == 0 ? c * static_cast<std::size_t>(samplesPerChannel) + static_cast<std::size_t>(j)
                                           : static_cast<std::size_t>(j) * channels + c;
      // With any fillMode but 0 the samples are interleaved. Example: with 4 channels of 1024,
      // sample 1 of channel 2 lands at 2049 when grouped and at 6 when interleaved.
      data[at] = value;
    }
  }
  *read = samplesPerChannel;
  return 0;
}

std::int32_t DAQmxReadDigitalU32(DAQmxTask handle, std::int32_t samplesPerChannel, double timeoutSeconds,
                                 std::uint32_t fillMode, std::uint32_t* data, std::uint32_t arraySize,
                                 std::int32_t* read, std::uint32_t*) {
  std::shared_ptr<Task> task;
  const std::string args = N(samplesPerChannel) + " " + G(timeoutSeconds) + " " + N(fillMode) + " " + N(arraySize);
  if (const std::int32_t status = Call("DAQmxReadDigitalU32", handle, args, task)) return status;
  std::lock_guard lock(gMutex);
  // One word is written whatever samplesPerChannel and arraySize ask for.
  data[0] = gDigitalWord;
  *read = 1;
  return 0;
}

std::int32_t DAQmxWriteAnalogF64(DAQmxTask handle, std::int32_t samplesPerChannel, std::uint32_t autoStart,
                                 double timeoutSeconds, std::uint32_t dataLayout, const double* data,
                                 std::int32_t* written, std::uint32_t*) {
  std::shared_ptr<Task> task;
  // Only the first value, data[0], is logged; every requested sample is reported as written.
  const std::string args = N(samplesPerChannel) + " " + N(autoStart) + " " + G(timeoutSeconds) + " " +
                           N(dataLayout) + " " + G(data[0]);
  if (const std::int32_t status = Call("DAQmxWriteAnalogF64", handle, args, task)) return status;
  *written = samplesPerChannel;
  return 0;
}

std::int32_t DAQmxGetExtendedErrorInfo(char* text, std::uint32_t size) {
  std::lock_guard lock(gMutex);
  // Describes the last recorded failure, not the latest call; DAQmxGetErrorString below uses the
  // code it is given.
  CopyText("Stand-in error " + N(gLastError), text, size);
  return 0;
}
std::int32_t DAQmxGetErrorString(std::int32_t code, char* text, std::uint32_t size) {
  CopyText("Stand-in error " + N(code), text, size);
  return 0;
}
std::int32_t DAQmxGetSysNIDAQMajorVersion(std::uint32_t* version) {
  std::lock_guard lock(gMutex);
  *version = gVersion[0];
  return 0;
}
std::int32_t DAQmxGetSysNIDAQMinorVersion(std::uint32_t* version) {
  std::lock_guard lock(gMutex);
  *version = gVersion[1];
  return 0;
}
std::int32_t DAQmxGetSysNIDAQUpdateVersion(std::uint32_t* version) {
  std::lock_guard lock(gMutex);
  *version = gVersion[2];
  return 0;
}

// --- the tests' controls ------------------------------------------------------------------

extern "C" {

// Forgets the calls and puts the version back; tasks a test left behind are kept.
void StandinReset() {
  // gNextTask restarts only when no task remains, so numbers stay unique among live tasks. The #1
  // to #4 a test expects need earlier tests to have cleared theirs.
  std::lock_guard lock(gMutex);
  gCalls.clear();
  if (gTasks.empty()) gNextTask = 1;
  gVersion[0] = 21;
  gVersion[1] = 3;
  gVersion[2] = 0;
  gLastError = 0;
}

void StandinSetVersion(std::uint32_t major, std::uint32_t minor, std::uint32_t update) {
  std::lock_guard lock(gMutex);
  gVersion[0] = major;
  gVersion[1] = minor;
  gVersion[2] = update;
}

// The calls so far, one a line; returns the room the whole text needs.
std::uint32_t StandinCallLog(char* text, std::uint32_t size) {
  std::string all;
  {
    std::lock_guard lock(gMutex);
    for (const auto& call : gCalls) all += call + "\n";
  }
  CopyText(all, text, size);
  // The needed size is returned whether or not a buffer was given.
  return static_cast<std::uint32_t>(all.size() + 1);
}

// Every running task ends with `status`: its thread calls the done callback and stops.
void StandinFinishTasks(std::int32_t status) {
  std::lock_guard lock(gMutex);
  for (auto& [handle, task] : gTasks) {
    // A task that is not running, or has no done callback, keeps running. Run, which never takes
    // gMutex, sees the flag within one period.
    if (!task->running || !task->done) continue;
    task->finishStatus = status;
    task->finish = true;
  }
}

}  // extern "C"
