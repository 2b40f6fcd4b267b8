/*
 * Simulates a measurement device behind a task interface modelled on the DAQmx C library: tasks
 * are created by handle, given channels checked against the simulated device names, configured,
 * started, read or written, stopped and cleared. A timed input task keeps counts of samples
 * acquired, the read position and blocks fired, all derived from elapsed time on the injected
 * clock. Either a pacing thread per run or, in lock-step mode, ServeDueEvents calls FireDueBlocks
 * to advance these counts and fire the every-N-samples callback. Reads take values from each
 * channel's InputSignal at the task's read position and clamp them to the channel's range. The
 * back end's mutex_ guards only the task map; each task has its own mutex, which is released while
 * a callback runs.
 */
#include "daq/PacedBackend.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <thread>

#include "daq/BackendErrors.h"
#include "platform/Text.h"

namespace kelvora::daq {

using namespace backend_error;

namespace {

// The highest sample rate the simulated devices take, per channel.
constexpr double kMaxRate = 204800.0;
// The timebase the sample clock is divided from: 13.1072 MHz gives whole divisors for
// the usual acquisition rates (51200 S/s: 256).
constexpr double kTimebaseHz = 13107200.0;

// Voltage and thermocouple channels are both analog inputs and may share a task.
bool IsInput(ChannelKind kind) { return kind == ChannelKind::Voltage || kind == ChannelKind::Thermocouple; }

// The channel-name prefix after the device name; both input kinds use "ai".
const char* Prefix(ChannelKind kind) {
  switch (kind) {
    case ChannelKind::Voltage:
    case ChannelKind::Thermocouple:
      return "ai";
    case ChannelKind::AnalogOutput:
      return "ao";
    case ChannelKind::DigitalInput:
      return "port";
  }
  return "";
}

// How many channels of a kind each simulated device has; ParseChannel refuses numbers at or above
// it.
int Count(ChannelKind kind) {
  switch (kind) {
    case ChannelKind::Voltage:
    case ChannelKind::Thermocouple:
      return PacedBackend::kAnalogInputs;
    case ChannelKind::AnalogOutput:
      return PacedBackend::kAnalogOutputs;
    case ChannelKind::DigitalInput:
      return PacedBackend::kPorts;
  }
  return 0;
}

std::string Join(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}

// A time-out in seconds as the library takes it: negative waits for ever.
template <typename Predicate>
bool WaitFor(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, double timeoutSeconds,
             Predicate ready) {
  if (timeoutSeconds < 0) {
    changed.wait(lock, ready);
    return true;
  }
  // The wait is capped at a million seconds so the double duration stays within the clock's tick
  // range; when the time runs out, the result is the predicate's value.
  return changed.wait_for(lock, std::chrono::duration<double>(std::min(timeoutSeconds, 1e6)), ready);
}

// Samples per block: the every-N-samples count, else a tenth of a second.
std::uint64_t BlockSamples(std::uint32_t everyN, double rate) {
  // Example: with no every-N count, 51 200 S/s gives 5120 samples; below 10 S/s the tenth rounds
  // to 0 and the block becomes 1 sample.
  return everyN > 0 ? everyN : std::max<std::uint64_t>(1, static_cast<std::uint64_t>(rate / 10.0));
}

}  // namespace

// Settings stored per channel are kept and reported back but not passed to the signal. signal
// exists only for input channels and supplies every value read.
struct PacedBackend::Channel {
  ChannelInfo info;
  std::int32_t coupling = daqmx::kDC;
  std::int32_t excitationSource = daqmx::kNone;
  std::int32_t excitationKind = daqmx::kCurrent;
  double excitationValue = 0.0;
  std::int32_t autoZeroMode = 0;
  std::int32_t adcTimingMode = 0;
  std::unique_ptr<InputSignal> signal;
};

struct PacedBackend::Task {
  std::mutex mutex;   // guards every field; never held while a callback runs
  std::condition_variable changed;
  std::vector<Channel> channels;
  bool timed = false;
  double rate = 0.0;
  std::uint64_t bufferSamples = 0;
  std::string clockSource;
  std::uint32_t everyN = 0;
  SamplesCallback everyNCallback;
  DoneCallback doneCallback;
  bool running = false;
  bool stopping = false;
  // Counts the starts, so a pacing thread that outlives its run (stopped from inside
  // its own callback) never mistakes a later run for its own.
  std::uint64_t generation = 0;
  // Clock time at the last start; due blocks are counted from here.
  platform::Clock::Duration start{0};
  std::uint64_t acquired = 0;   // samples per channel acquired since the start
  // Next sample to read; FireDueBlocks keeps it within bufferSamples of acquired, so older unread
  // samples are dropped.
  std::uint64_t readPosition = 0;
  // Blocks counted since the start, including those skipped after an overflow.
  std::uint64_t blocksFired = 0;
  // Set only for timed runs outside lock-step; Stop moves it out before joining it.
  std::thread pacer;

  // AddChannel keeps a task to inputs or to one other kind, so the first channel decides.
  bool Input() const { return !channels.empty() && IsInput(channels.front().info.kind); }
  // Matched case-insensitively, so "Dev/AI0" and "dev/ai0" name the same channel.
  Channel* Named(const std::string& name) {
    for (Channel& c : channels) {
      if (platform::EqualsNoCase(c.info.name, name)) return &c;
    }
    return nullptr;
  }
};

// A null clock selects the member real clock. Lock-step mode starts no pacing threads and leaves
// firing to ServeDueEvents.
PacedBackend::PacedBackend(platform::Clock* clock, bool lockStep)
    : clock_(clock ? clock : &realClock_), lockStep_(lockStep) {}

// The map is emptied under mutex_, but the tasks are stopped after it is released, so joining a
// pacer never happens while this thread holds mutex_.
PacedBackend::~PacedBackend() {
  std::map<TaskHandle, std::shared_ptr<Task>> tasks;
  {
    std::lock_guard lock(mutex_);
    tasks.swap(tasks_);
  }
  for (auto& [handle, task] : tasks) Stop(task);
}

// The shared pointer keeps a task alive for its caller even if ClearTask removes it from the map
// meanwhile.
std::shared_ptr<PacedBackend::Task> PacedBackend::Find(TaskHandle handle) {
  std::lock_guard lock(mutex_);
  const auto found = tasks_.find(handle);
  return found == tasks_.end() ? nullptr : found->second;
}

// The task's mutex is held for the whole of work; std::mutex is not recursive, so work must not
// lock the same task again.
template <typename Work>
DaqStatus PacedBackend::WithTask(TaskHandle handle, const char* call, Work work) {
  const auto task = Find(handle);
  if (!task) return Fail(kInvalidTask, call);
  std::lock_guard lock(task->mutex);
  return work(*task);
}

// Sample-clock properties exist only after CfgSampClkTiming; read runs under the task's mutex.
template <typename Read>
DaqStatus PacedBackend::WithSampleClock(TaskHandle handle, const char* call, Read read) {
  return WithTask(handle, call, [&](Task& task) {
    if (!task.timed) return Fail(kNoSampleClock, call);
    read(task);
    return daqmx::kSuccess;
  });
}

DaqStatus PacedBackend::GetSysDevNames(std::string& names) {
  names = Join(Devices());
  return daqmx::kSuccess;
}

// The simulated devices have nothing to reset: any known name succeeds.
DaqStatus PacedBackend::ResetDevice(const std::string& device) {
  for (const std::string& name : Devices()) {
    if (platform::EqualsNoCase(name, device)) return daqmx::kSuccess;
  }
  return Fail(kUnknownDevice, "Device \"" + device + "\" does not exist. Devices present: " + Join(Devices()) + ".");
}

DaqStatus PacedBackend::CreateTask(TaskHandle& task) {
  std::lock_guard lock(mutex_);
  // Handles count up and are never reused, so a cleared handle stays invalid.
  task = nextHandle_++;
  tasks_.emplace(task, std::make_shared<Task>());
  return daqmx::kSuccess;
}

DaqStatus PacedBackend::StartTask(TaskHandle handle) {
  const auto task = Find(handle);
  if (!task) return Fail(kInvalidTask, "StartTask");
  std::lock_guard lock(task->mutex);
  // Starting a running task is a success that changes nothing.
  if (task->running) return daqmx::kSuccess;
  if (task->channels.empty()) return Fail(kNoChannels, "StartTask");
  if (task->Input() && task->everyNCallback && !task->timed) {
    return Fail(kNoSampleClock, "An every-N-samples event needs a sample clock.");
  }
  task->running = true;
  task->stopping = false;
  // A new generation tells a pacer left from an earlier run, detached while its callback ran, to
  // end.
  ++task->generation;
  if (task->timed) {
    // The counts restart, so the sample indices passed to the signals begin at 0 again.
    task->start = clock_->Monotonic();
    task->acquired = 0;
    task->readPosition = 0;
    task->blocksFired = 0;
    if (!lockStep_) {
      task->pacer = std::thread([this, task, generation = task->generation] { Pace(task, generation); });
    }
  }
  return daqmx::kSuccess;
}

DaqStatus PacedBackend::Stop(const std::shared_ptr<Task>& task) {
  std::thread pacer;
  {
    std::lock_guard lock(task->mutex);
    task->running = false;
    task->stopping = true;
    // The thread is moved out under the lock and joined after the lock is released, because Pace
    // needs the task's mutex to see the stop and return.
    pacer = std::move(task->pacer);
  }
  // Wakes the pacer's wait and any blocked reader so they see the stop at once.
  task->changed.notify_all();
  if (pacer.joinable()) {
    // Stopped from inside its own callback: the thread ends when the callback returns.
    if (pacer.get_id() == std::this_thread::get_id()) {
      pacer.detach();
    } else {
      pacer.join();
    }
  }
  return daqmx::kSuccess;
}

DaqStatus PacedBackend::StopTask(TaskHandle handle) {
  const auto task = Find(handle);
  if (!task) return Fail(kInvalidTask, "StopTask");
  return Stop(task);
}

DaqStatus PacedBackend::ClearTask(TaskHandle handle) {
  const auto task = Find(handle);
  if (!task) return Fail(kInvalidTask, "ClearTask");
  // Stopped before it is erased, so no pacer keeps firing for a handle that is gone.
  Stop(task);
  std::lock_guard lock(mutex_);
  tasks_.erase(handle);
  return daqmx::kSuccess;
}

DaqStatus PacedBackend::WaitUntilTaskDone(TaskHandle handle, double timeoutSeconds) {
  const auto task = Find(handle);
  if (!task) return Fail(kInvalidTask, "WaitUntilTaskDone");
  std::unique_lock lock(task->mutex);
  // A negative timeout waits until a stop; a wait that runs out reports kWaitTimeout.
  if (WaitFor(task->changed, lock, timeoutSeconds, [&] { return !task->running; })) return daqmx::kSuccess;
  return Fail(kWaitTimeout, "A continuous task finishes only when it is stopped.");
}

DaqStatus PacedBackend::IsTaskDone(TaskHandle handle, bool& done) {
  return WithTask(handle, "IsTaskDone", [&](Task& task) {
    done = !task.running;
    return daqmx::kSuccess;
  });
}

// Example: "simdaq1/AI07" as a Voltage channel lowercases to "ai07", takes the digits "07" and
// gives number 7 when the device has more than seven inputs; "ai", "ai1234" and "ao0" are refused.
DaqStatus PacedBackend::ParseChannel(const std::string& name, ChannelKind kind, ChannelInfo& info) const {
  const std::string prefix = Prefix(kind);
  const auto slash = name.rfind('/');
  const std::string example = "\"SimDAQ1/" + prefix + "0\"";
  if (slash == std::string::npos) {
    return Fail(kUnknownChannel, "\"" + name + "\" is not a physical channel name such as " + example + ".");
  }
  // Everything before the last slash is the device, matched case-insensitively against Devices().
  const std::string device = name.substr(0, slash);
  const std::vector<std::string> devices = Devices();
  const auto found = std::find_if(devices.begin(), devices.end(),
                                  [&](const std::string& d) { return platform::EqualsNoCase(d, device); });
  if (found == devices.end()) {
    return Fail(kUnknownDevice, "Device \"" + device + "\" of channel \"" + name +
                                    "\" does not exist. Devices present: " + Join(devices) + ".");
  }
  const std::string rest = platform::ToLowerAscii(name.substr(slash + 1));
  const std::string digits = rest.substr(std::min(rest.size(), prefix.size()));
  // Allowing at most three digits keeps stoi within range.
  const bool numbered = rest.compare(0, prefix.size(), prefix) == 0 && !digits.empty() && digits.size() <= 3 &&
                        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  const int number = numbered ? std::stoi(digits) : -1;
  if (number < 0 || number >= Count(kind)) {
    return Fail(kUnknownChannel, "\"" + name + "\": " + *found + " has " + prefix + "0 to " + prefix +
                                     std::to_string(Count(kind) - 1) + " for this kind of channel.");
  }
  info.kind = kind;
  info.name = name;
  // The device is recorded as its position in Devices().
  info.device = static_cast<int>(found - devices.begin());
  info.number = number;
  return daqmx::kSuccess;
}

// Checks run in order: the task, the name and the range; then, under the task's mutex, that the
// task is stopped, the name is new and the kind fits the first channel.
DaqStatus PacedBackend::AddChannel(TaskHandle handle, ChannelInfo info) {
  const auto task = Find(handle);
  if (!task) return Fail(kInvalidTask, "Creating channel " + info.name);
  // ParseChannel rewrites kind, name, device and number in info, keeping min, max and the
  // thermocouple type.
  if (const DaqStatus status = ParseChannel(info.name, info.kind, info); status != daqmx::kSuccess) return status;
  if (!(info.min < info.max)) return Fail(kBadArgument, "The minimum of " + info.name + " must lie below its maximum.");
  std::lock_guard lock(task->mutex);
  if (task->running) return Fail(kTaskRunning, "Creating channel " + info.name);
  if (task->Named(info.name)) return Fail(kDuplicateChannel, info.name);
  if (!task->channels.empty()) {
    const ChannelKind first = task->channels.front().info.kind;
    // Inputs mix only with inputs; an output or digital task takes only its own kind.
    if (IsInput(first) != IsInput(info.kind) || (!IsInput(first) && first != info.kind)) {
      return Fail(kMixedChannels, info.name);
    }
  }
  // position is the channel's index, which is also its place in a buffer grouped by channel.
  info.position = static_cast<int>(task->channels.size());
  Channel channel;
  channel.info = info;
  // Only inputs get a signal; ReadAnalogF64 checks that the task holds inputs before it uses them.
  if (IsInput(info.kind)) channel.signal = MakeInputSignal(info);
  task->channels.push_back(std::move(channel));
  return daqmx::kSuccess;
}

DaqStatus PacedBackend::CreateAIVoltageChan(TaskHandle task, const std::string& channel, std::int32_t, double min,
                                            double max, std::int32_t units) {
  // Only volts are accepted; the terminal-configuration argument is ignored.
  if (units != daqmx::kVolts) return Fail(kBadArgument, channel + ": voltage channels measure in volts.");
  return AddChannel(task, {.kind = ChannelKind::Voltage, .name = channel, .min = min, .max = max});
}

DaqStatus PacedBackend::CreateAIThrmcplChan(TaskHandle task, const std::string& channel, double min, double max,
                                            std::int32_t units, std::int32_t thermocoupleType, std::int32_t, double) {
  // Only degrees Celsius are accepted; the thermocouple type is kept in the channel info, while
  // the last two arguments are ignored.
  if (units != daqmx::kDegC) return Fail(kBadArgument, channel + ": thermocouples measure in degrees Celsius.");
  return AddChannel(task, {.kind = ChannelKind::Thermocouple, .name = channel, .min = min, .max = max,
                           .thermocoupleType = thermocoupleType});
}

DaqStatus PacedBackend::CreateAOVoltageChan(TaskHandle task, const std::string& channel, double min, double max,
                                            std::int32_t units) {
  if (units != daqmx::kVolts) return Fail(kBadArgument, channel + ": outputs are set in volts.");
  return AddChannel(task, {.kind = ChannelKind::AnalogOutput, .name = channel, .min = min, .max = max});
}

DaqStatus PacedBackend::CreateDIChan(TaskHandle task, const std::string& lines, std::int32_t) {
  // A digital port is recorded with the range 0 to 1.
  return AddChannel(task, {.kind = ChannelKind::DigitalInput, .name = lines, .min = 0.0, .max = 1.0});
}

template <typename Change>
DaqStatus PacedBackend::WithChannel(TaskHandle handle, const std::string& name, Access access, const char* property,
                                    Change change) {
  // With access.inputs either input kind fits, otherwise the kind must match; a change is refused
  // while the task runs, a read is not.
  return WithTask(handle, property, [&](Task& task) {
    Channel* channel = task.Named(name);
    if (!channel) return Fail(kUnknownChannel, "\"" + name + "\" is not a channel of this task.");
    const ChannelKind kind = channel->info.kind;
    const bool fits = access.inputs ? IsInput(kind) : kind == access.kind;
    if (!fits) return Fail(kWrongChannelKind, name + " has no " + property + ".");
    if (access.change && task.running) return Fail(kTaskRunning, name + ": " + property);
    return change(*channel);
  });
}

template <typename T>
DaqStatus PacedBackend::SetProperty(TaskHandle task, const std::string& channel, Access access, const char* property,
                                    T Channel::*field, T value, bool valid) {
  return WithChannel(task, channel, access, property, [&](Channel& c) {
    // valid is worked out by the caller; the refusal quotes the value.
    if (!valid) return Fail(kBadArgument, channel + ": " + property + " " + std::to_string(value));
    c.*field = value;
    return daqmx::kSuccess;
  });
}

template <typename T>
DaqStatus PacedBackend::GetProperty(TaskHandle task, const std::string& channel, Access access, const char* property,
                                    T Channel::*field, T& value) {
  return WithChannel(task, channel, access, property, [&](Channel& c) {
    value = c.*field;
    return daqmx::kSuccess;
  });
}

namespace {

// Which channels a property belongs to, and whether the call changes it.
constexpr PacedBackend::Access kSetVoltage{ChannelKind::Voltage, false, true};
constexpr PacedBackend::Access kGetVoltage{ChannelKind::Voltage, false, false};
// kSetInput reaches thermocouple channels as well as voltage channels.
constexpr PacedBackend::Access kSetInput{ChannelKind::Voltage, true, true};
constexpr PacedBackend::Access kGetThermocouple{ChannelKind::Thermocouple, false, false};

}  // namespace

DaqStatus PacedBackend::SetAICoupling(TaskHandle task, const std::string& channel, std::int32_t coupling) {
  // Only AC, DC and ground coupling are accepted.
  const bool valid = coupling == daqmx::kAC || coupling == daqmx::kDC || coupling == daqmx::kGND;
  return SetProperty(task, channel, kSetVoltage, "coupling", &Channel::coupling, coupling, valid);
}

DaqStatus PacedBackend::SetAIExcitSrc(TaskHandle task, const std::string& channel, std::int32_t source) {
  const bool valid = source == daqmx::kInternal || source == daqmx::kExternal || source == daqmx::kNone;
  return SetProperty(task, channel, kSetVoltage, "excitation source", &Channel::excitationSource, source, valid);
}

DaqStatus PacedBackend::SetAIExcitVoltageOrCurrent(TaskHandle task, const std::string& channel, std::int32_t kind) {
  // Any value is stored as the excitation kind.
  return SetProperty(task, channel, kSetVoltage, "excitation kind", &Channel::excitationKind, kind, true);
}

DaqStatus PacedBackend::SetAIExcitVal(TaskHandle task, const std::string& channel, double value) {
  // A negative excitation is refused; zero is accepted.
  return SetProperty(task, channel, kSetVoltage, "excitation value", &Channel::excitationValue, value, value >= 0.0);
}

DaqStatus PacedBackend::GetAICoupling(TaskHandle task, const std::string& channel, std::int32_t& coupling) {
  return GetProperty(task, channel, kGetVoltage, "coupling", &Channel::coupling, coupling);
}

DaqStatus PacedBackend::GetAIExcitSrc(TaskHandle task, const std::string& channel, std::int32_t& source) {
  return GetProperty(task, channel, kGetVoltage, "excitation source", &Channel::excitationSource, source);
}

DaqStatus PacedBackend::SetAIAutoZeroMode(TaskHandle task, const std::string& channel, std::int32_t mode) {
  return SetProperty(task, channel, kSetInput, "auto-zero mode", &Channel::autoZeroMode, mode, true);
}

DaqStatus PacedBackend::SetAIADCTimingMode(TaskHandle task, const std::string& channel, std::int32_t mode) {
  return SetProperty(task, channel, kSetInput, "converter timing", &Channel::adcTimingMode, mode, true);
}

DaqStatus PacedBackend::GetColdJunctionTemperature(TaskHandle task, const std::string& channel, double& celsius) {
  // Readable while the task runs; the value comes from ColdJunctionCelsius for this channel's
  // info.
  return WithChannel(task, channel, kGetThermocouple, "cold junction", [&](Channel& c) {
    celsius = ColdJunctionCelsius(c.info);
    return daqmx::kSuccess;
  });
}

DaqStatus PacedBackend::CfgSampClkTiming(TaskHandle handle, const std::string& source, double rate, std::int32_t,
                                         std::int32_t sampleMode, std::uint64_t samplesPerChannel) {
  // The channels must come first, since Input() looks at the first channel.
  return WithTask(handle, "CfgSampClkTiming", [&](Task& task) {
    if (task.running) return Fail(kTaskRunning, "CfgSampClkTiming");
    if (!task.Input()) return Fail(kBadTiming, "Only a task of analog inputs takes a sample clock here.");
    if (!(rate > 0.0 && rate <= kMaxRate)) {
      return Fail(kBadTiming, "The rate must lie above 0 and at most " + std::to_string(static_cast<int>(kMaxRate)) +
                                  " samples per second.");
    }
    if (sampleMode != daqmx::kContSamps) return Fail(kBadTiming, "Only continuous sampling is offered.");
    if (samplesPerChannel == 0) return Fail(kBadTiming, "The buffer must hold at least one sample per channel.");
    task.timed = true;
    task.rate = rate;
    // The per-channel count sizes the buffer: FireDueBlocks drops unread samples beyond it, and a
    // buffer smaller than a block counts as one block.
    task.bufferSamples = samplesPerChannel;
    // The source is stored and reported back only; pacing always follows the injected clock.
    task.clockSource = source;
    return daqmx::kSuccess;
  });
}

DaqStatus PacedBackend::GetSampClkRate(TaskHandle handle, double& rate) {
  return WithSampleClock(handle, "GetSampClkRate", [&](const Task& task) { rate = task.rate; });
}

DaqStatus PacedBackend::GetSampClkSrc(TaskHandle handle, std::string& source) {
  return WithSampleClock(handle, "GetSampClkSrc", [&](const Task& task) {
    // An empty source is reported as "OnboardClock".
    source = task.clockSource.empty() ? "OnboardClock" : task.clockSource;
  });
}

DaqStatus PacedBackend::GetSampClkTimebaseDiv(TaskHandle handle, std::uint32_t& divisor) {
  return WithSampleClock(handle, "GetSampClkTimebaseDiv", [&](const Task& task) {
    // Example: 51 200 S/s gives 13 107 200 / 51 200 = 256; 10 000 S/s rounds 1310.72 to 1311;
    // rates above the timebase give 1.
    divisor = static_cast<std::uint32_t>(std::max(1.0, std::round(kTimebaseHz / task.rate)));
  });
}

DaqStatus PacedBackend::GetSampTimingType(TaskHandle handle, std::int32_t& type) {
  return WithSampleClock(handle, "GetSampTimingType", [&](const Task&) { type = daqmx::kSampleClock; });
}

DaqStatus PacedBackend::RegisterEveryNSamplesEvent(TaskHandle handle, std::int32_t eventType, std::uint32_t samples,
                                                   SamplesCallback callback) {
  return WithTask(handle, "RegisterEveryNSamplesEvent", [&](Task& task) {
    if (task.running) return Fail(kTaskRunning, "RegisterEveryNSamplesEvent");
    if (!task.Input()) return Fail(kWrongChannelKind, "Only input tasks fire every-N-samples events here.");
    if (eventType != daqmx::kAcquiredIntoBuffer || (callback && samples == 0)) {
      return Fail(kBadArgument, "RegisterEveryNSamplesEvent: samples acquired into the buffer, at least one.");
    }
    // A null callback removes the event and sets everyN to 0, so blocks fall back to a tenth of a
    // second.
    task.everyN = callback ? samples : 0;
    task.everyNCallback = std::move(callback);
    return daqmx::kSuccess;
  });
}

DaqStatus PacedBackend::RegisterDoneEvent(TaskHandle handle, DoneCallback callback) {
  return WithTask(handle, "RegisterDoneEvent", [&](Task& task) {
    if (task.running) return Fail(kTaskRunning, "RegisterDoneEvent");
    // A continuous task of these devices ends only when stopped, which fires no done event.
    task.doneCallback = std::move(callback);
    return daqmx::kSuccess;
  });
}

// Brings a timed task up to `now`. due is the count of whole blocks elapsed since the start;
// acquired jumps to the end of the last of them, readers are woken, and the callback runs once per
// newly due block with the lock released around each call. Returns true when any block was due,
// even if a stop cut the calls short.
bool PacedBackend::FireDueBlocks(Task& task, std::unique_lock<std::mutex>& lock, std::uint64_t generation,
                                 platform::Clock::Duration now) {
  const double rate = task.rate;
  const std::uint64_t block = BlockSamples(task.everyN, rate);
  const std::uint64_t buffer = std::max(task.bufferSamples, block);
  const std::uint64_t backlog = std::max<std::uint64_t>(1, buffer / block);
  const auto alive = [&] { return !task.stopping && task.generation == generation; };
  const double elapsed = std::chrono::duration<double>(now - task.start).count();
  // Example: 51 200 S/s, N of 5120 and a buffer of 51 200 give a backlog of 10; at 2.3 s, due is
  // 117 760 / 5120 = 23, so from 0 fired, blocksFired jumps to 13, ten calls follow, and reading
  // starts no earlier than 66 560.
  const auto due = static_cast<std::uint64_t>(std::max(0.0, elapsed) * rate) / block;
  if (due <= task.blocksFired) return false;
  std::uint64_t fire = due - task.blocksFired;
  // Behind by more than the buffer holds (a reader slower than a fast clock): the
  // oldest blocks are lost, as on a device whose buffer overflowed.
  if (fire > backlog) {
    task.blocksFired = due - backlog;
    fire = backlog;
  }
  task.acquired = due * block;
  // Unread samples older than one buffer are dropped by moving the read position forward.
  if (task.acquired - task.readPosition > buffer) task.readPosition = task.acquired - buffer;
  task.changed.notify_all();
  // Copied so the calls, made without the lock, do not read the task's field.
  const SamplesCallback callback = task.everyNCallback;
  // alive() is checked before each call, so a stop or restart from inside a callback ends the
  // firing.
  for (; fire > 0 && alive(); --fire) {
    ++task.blocksFired;
    if (!callback) continue;
    lock.unlock();
    callback();
    lock.lock();
  }
  return true;
}

void PacedBackend::Pace(const std::shared_ptr<Task>& task, std::uint64_t generation) {
  // On the steady clock the wait can last until the next block is due (a stop wakes
  // it); any other clock may run ahead of real time, so it is looked at every slice.
  const bool realTime = dynamic_cast<platform::RealClock*>(clock_) != nullptr;
  std::unique_lock lock(task->mutex);
  const auto alive = [&] { return !task->stopping && task->generation == generation; };
  // block stays fixed for the run, since every-N registration is refused while the task runs.
  const std::uint64_t block = BlockSamples(task->everyN, task->rate);
  while (alive()) {
    const auto now = clock_->Monotonic();
    // After firing, the clock is read again at once, since the callbacks may have taken time.
    if (FireDueBlocks(*task, lock, generation, now)) continue;
    const double nextSeconds = static_cast<double>((task->blocksFired + 1) * block) / task->rate;
    // The next block is due once (blocksFired + 1) × block samples have elapsed; one tick more
    // keeps rounding from waking just before it.
    const auto nextDue = task->start + std::chrono::duration_cast<platform::Clock::Duration>(
                                           std::chrono::duration<double>(nextSeconds)) +
                         platform::Clock::Duration(1);
    // Never less than one tick, so the wait is never zero.
    const auto remaining = std::max(platform::Clock::Duration(1), nextDue - now);
    const auto wait = realTime ? remaining : std::min<platform::Clock::Duration>(remaining, kPaceSlice);
    // The wait ends early only on a stop or restart; otherwise the loop reads the clock again.
    task->changed.wait_for(lock, wait, [&] { return !alive(); });
  }
}

// In lock-step mode the caller advances the clock and calls this, and each running timed task
// fires its due blocks on the caller's thread. The task list is copied under mutex_, and the tasks
// are served after it is released.
void PacedBackend::ServeDueEvents() {
  if (!lockStep_) return;
  std::vector<std::shared_ptr<Task>> tasks;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [handle, task] : tasks_) tasks.push_back(task);
  }
  const auto now = clock_->Monotonic();
  for (const auto& task : tasks) {
    std::unique_lock lock(task->mutex);
    if (task->running && task->timed) FireDueBlocks(*task, lock, task->generation, now);
  }
}

DaqStatus PacedBackend::ReadFromNewest(TaskHandle handle, std::uint64_t samplesPerChannel) {
  return WithSampleClock(handle, "ReadFromNewest", [&](Task& task) {
    // The next read starts samplesPerChannel before the newest sample, or at 0 if fewer have been
    // acquired; it does not wait.
    task.readPosition = task.acquired - std::min(task.acquired, samplesPerChannel);
  });
}

// A timed read takes up to samplesPerChannel samples from the read position (all available when
// negative), waiting up to timeoutSeconds while the task runs; a timeout of 0 never waits.
DaqStatus PacedBackend::ReadAnalogF64(TaskHandle handle, std::int32_t samplesPerChannel, double timeoutSeconds,
                                      std::int32_t fillMode, double* data, std::uint32_t arraySize,
                                      std::int32_t& read) {
  read = 0;
  const auto task = Find(handle);
  if (!task) return Fail(kInvalidTask, "ReadAnalogF64");
  std::unique_lock lock(task->mutex);
  if (!task->Input()) return Fail(kWrongChannelKind, "ReadAnalogF64 reads analog inputs.");
  if (fillMode != daqmx::kGroupByChannel) return Fail(kBadArgument, "ReadAnalogF64 groups the values by channel.");
  std::uint64_t first = 0;
  double rate = 1000.0;
  std::uint64_t wanted = 0, count = 0;
  if (!task->timed) {
    // On demand: consecutive samples of this moment, on a millisecond grid.
    if (!task->running) return Fail(kTaskNotRunning, "ReadAnalogF64");
    // The clock's tick count is used directly as the first sample index.
    first = static_cast<std::uint64_t>(std::max<std::int64_t>(0, clock_->Monotonic().count()));
    wanted = count = samplesPerChannel > 0 ? static_cast<std::uint64_t>(samplesPerChannel) : 1;
  } else {
    const auto available = [&] { return task->acquired - task->readPosition; };
    // A stopped timed task can still be read until its acquired samples are used up.
    if (!task->running && available() == 0) return Fail(kTaskNotRunning, "ReadAnalogF64");
    wanted = samplesPerChannel < 0 ? available() : static_cast<std::uint64_t>(samplesPerChannel);
    if (available() < wanted && timeoutSeconds != 0.0 && task->running) {
      WaitFor(task->changed, lock, timeoutSeconds, [&] { return available() >= wanted || !task->running; });
    }
    count = std::min(wanted, available());
    first = task->readPosition;
    rate = task->rate;
  }
  // A short read keeps the requested stride, so the caller finds each channel where it
  // asked for it.
  const std::uint64_t stride = std::max(wanted, count);
  // The check uses the stride, so the array must hold the full request even for a short read.
  // Example: 1000 wanted, 600 available and 2 channels give stride 1000; channel 1 starts at data
  // + 1000, each channel gets 600 values, read is 600 and the result is kReadTimeout.
  if (stride * task->channels.size() > arraySize) {
    return Fail(kArrayTooSmall, std::to_string(stride) + " samples of " + std::to_string(task->channels.size()) +
                                    " channels do not fit in " + std::to_string(arraySize) + " values.");
  }
  for (std::size_t c = 0; c < task->channels.size(); ++c) {
    Channel& channel = task->channels[c];
    const std::span<double> out(data + c * stride, count);
    // Fill gets the absolute sample index and the rate; untimed reads pass a rate of 1000.
    channel.signal->Fill(first, rate, out);
    // The converter's range limits what a channel can show.
    for (double& v : out) v = std::clamp(v, channel.info.min, channel.info.max);
  }
  // Only timed reads advance the read position.
  if (task->timed) task->readPosition += count;
  read = static_cast<std::int32_t>(count);
  // A short read still delivers its samples and count along with the error.
  if (count < wanted) {
    return Fail(kReadTimeout, std::to_string(count) + " of " + std::to_string(wanted) + " samples per channel read.");
  }
  return daqmx::kSuccess;
}

// Every sample of a channel repeats the word DigitalWord gives for it; the timeout is ignored, and
// the task must be running.
DaqStatus PacedBackend::ReadDigitalU32(TaskHandle handle, std::int32_t samplesPerChannel, double,
                                       std::int32_t fillMode, std::uint32_t* data, std::uint32_t arraySize,
                                       std::int32_t& read) {
  read = 0;
  return WithTask(handle, "ReadDigitalU32", [&](Task& task) {
    if (task.channels.empty() || task.channels.front().info.kind != ChannelKind::DigitalInput) {
      return Fail(kWrongChannelKind, "ReadDigitalU32 reads digital inputs.");
    }
    if (!task.running) return Fail(kTaskNotRunning, "ReadDigitalU32");
    if (fillMode != daqmx::kGroupByChannel) return Fail(kBadArgument, "ReadDigitalU32 groups the values by channel.");
    const std::size_t count = samplesPerChannel > 0 ? static_cast<std::size_t>(samplesPerChannel) : 1;
    if (count * task.channels.size() > arraySize) return Fail(kArrayTooSmall, "ReadDigitalU32");
    for (std::size_t c = 0; c < task.channels.size(); ++c) {
      std::fill_n(data + c * count, count, DigitalWord(task.channels[c].info));
    }
    read = static_cast<std::int32_t>(count);
    return daqmx::kSuccess;
  });
}

// Values are grouped by channel, with channel c's values starting at c × samplesPerChannel; a
// stopped task is accepted only with autoStart.
DaqStatus PacedBackend::WriteAnalogF64(TaskHandle handle, std::int32_t samplesPerChannel, bool autoStart, double,
                                       std::int32_t dataLayout, const double* data, std::int32_t& written) {
  written = 0;
  return WithTask(handle, "WriteAnalogF64", [&](Task& task) {
    if (task.channels.empty() || task.channels.front().info.kind != ChannelKind::AnalogOutput) {
      return Fail(kWrongChannelKind, "WriteAnalogF64 writes analog outputs.");
    }
    if (!task.running && !autoStart) return Fail(kTaskNotRunning, "WriteAnalogF64");
    if (dataLayout != daqmx::kGroupByChannel) {
      return Fail(kBadArgument, "WriteAnalogF64 takes values grouped by channel.");
    }
    if (samplesPerChannel < 1) return Fail(kBadArgument, "WriteAnalogF64 writes at least one sample.");
    const auto count = static_cast<std::size_t>(samplesPerChannel);
    for (std::size_t c = 0; c < task.channels.size(); ++c) {
      const ChannelInfo& info = task.channels[c].info;
      for (std::size_t i = 0; i < count; ++i) {
        const double v = data[c * count + i];
        // Every value is checked before any is passed to OutputWritten, so one value out of range
        // writes nothing; NaN also fails the check.
        if (!(v >= info.min && v <= info.max)) {
          return Fail(kValueOutOfRange, info.name + ": " + std::to_string(v) + " V, range " +
                                            std::to_string(info.min) + " to " + std::to_string(info.max) + " V.");
        }
      }
    }
    for (std::size_t c = 0; c < task.channels.size(); ++c) {
      for (std::size_t i = 0; i < count; ++i) OutputWritten(task.channels[c].info, data[c * count + i]);
    }
    written = samplesPerChannel;
    return daqmx::kSuccess;
  });
}

std::string PacedBackend::GetExtendedErrorInfo() { return LastErrorText(); }

std::string PacedBackend::GetErrorString(DaqStatus code) { return Text(code); }

}  // namespace kelvora::daq
