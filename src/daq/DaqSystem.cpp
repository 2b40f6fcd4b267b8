#include "daq/DaqSystem.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "daq/DaqLog.h"
#include "platform/Event.h"
#include "platform/Text.h"

namespace kelvora::daq {
namespace {

using namespace std::chrono_literals;
using platform::Event;
using platform::FormatC;

// Lock waits: a callback must never hold up acquisition, a reader never the
// user-interface thread for long, configuration may wait for a slow reader.
constexpr auto kCallbackLockWait = 10ms;
constexpr auto kReaderLockWait = 100ms;
constexpr auto kConfigureLockWait = 1000ms;
// After a successful configuration the worker lets the tasks run this long before it
// takes a pending request again (a new request or shutdown ends the wait early).
constexpr auto kSettleTime = 10s;
constexpr auto kRequestPoll = 100ms;
// A failing configuration is tried again after this pause, not at once, so that a
// missing device does not write thousands of log lines a second.
constexpr auto kRetryPause = 1s;

constexpr double kStopWaitSeconds = 1000.0;
constexpr double kIoTimeoutSeconds = 10.0;
constexpr std::size_t kErrorTextLimit = 2048;

constexpr int kInputsPerVibrationDevice = 4;
// Either task's buffer holds this many channels.
constexpr int kBufferChannels = 16;
static_assert(kBufferChannels == kVibrationChannels && kBufferChannels == kTemperatureChannels);
constexpr double kAccelerometerVolts = 5.0;
constexpr double kIepeAmps = 0.002;
// The library's own buffer holds at least this many samples per channel.
constexpr int kFastBufferSamples = 100000, kSlowBufferSamples = 10000;
constexpr double kFastRate = 10000.0;

constexpr int kTemperatureBlock = 2;
constexpr double kTemperatureRate = 0.98;
constexpr std::uint64_t kTemperatureBufferSamples = 2000;
constexpr double kOutputVolts = 10.0;

std::string Clip(std::string text) {
  if (text.size() > kErrorTextLimit) text.resize(kErrorTextLimit);
  return text;
}

// A task's last error: the code, handed once to the next reader, and its text for the
// report. Written by the worker and the callbacks, read by the user-interface thread.
class ErrorSlot {
 public:
  void Record(DaqStatus code, std::string text) {
    SetText(std::move(text));
    code_.store(code);
  }
  void SetText(std::string text) {
    std::lock_guard lock(mutex_);
    text_ = Clip(std::move(text));
  }
  void Clear() { Record(0, {}); }
  DaqStatus Take() { return code_.exchange(0); }
  DaqStatus Code() const { return code_.load(); }
  std::string Text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  std::atomic<DaqStatus> code_{0};
  mutable std::mutex mutex_;
  std::string text_;
};

struct TaskBase {
  std::atomic<TaskHandle> handle{0};
  std::atomic<bool> running{false};
  ErrorSlot error;
};

// The vibration or the temperature task: a buffer filled by the every-N-samples
// callback and emptied by the reader, under a lock that nobody waits on for long.
struct AcquisitionTask : TaskBase {
  const char* readContext;      // "ReadVibrationData"
  const char* timeoutText;      // "Timeout in ReadVibrationData;"
  const char* configContext;    // "ConfigureVibration"
  const char* completedContext; // "VibrationTaskCompleted"
  std::timed_mutex mutex;
  std::vector<double> buffer;   // kBufferChannels x blockSize, channel after channel; guarded
  std::atomic<int> blockSize{0};
  std::atomic<double> rate{0.0};
  std::atomic<bool> dataReady{false};
  std::atomic<int> received{0}, missed{0}, read{0};
  // Lock step: blocks announced and not read yet (guarded); the reader takes the newest.
  int unreadBlocks = 0;

  AcquisitionTask(const char* read, const char* timeout, const char* config, const char* completed)
      : readContext(read), timeoutText(timeout), configContext(config), completedContext(completed) {}

  void ResetCounters() {
    dataReady = false;
    unreadBlocks = 0;
    received = 0;
    missed = 0;
    read = 0;
  }
  TaskCounters Counters() const { return {received.load(), missed.load(), read.load(), running.load()}; }
};

// The analog output or the digital inputs: used by the user-interface thread and
// (re)built by the worker, never at the same time.
struct IoTask : TaskBase {
  std::mutex mutex;
};

// What the operator has set up; the worker takes a copy for each configuration.
struct Setup {
  std::array<std::string, kVibrationDevices> vibrationDevices;
  std::string temperatureDevice, digitalDevice, outputDevice;
  std::array<bool, kVibrationChannels> iepe{};
  ThermocoupleType thermocouple;
  double rateRequest = DaqSystem::kDefaultVibrationRate;
  int blockRequest = DaqSystem::kDefaultVibrationBlock;

  // The vibration devices in use: the names up to the first empty one.
  std::vector<std::string> VibrationDevicesInUse() const {
    std::vector<std::string> names;
    for (const auto& name : vibrationDevices) {
      if (name.empty()) break;
      names.push_back(name);
    }
    return names;
  }
};

std::vector<std::string> SplitDeviceList(const std::string& list) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    const std::string_view name = platform::TrimSpace(std::string_view(list).substr(start, comma - start));
    if (!name.empty()) names.emplace_back(name);
    start = comma + 1;
  }
  return names;
}

}  // namespace

ThermocoupleType ThermocoupleTypeForIndex(int index) {
  switch (index) {
    case 0: return {daqmx::kTypeE, -200.0, 1000.0};
    case 1: return {daqmx::kTypeJ, -210.0, 1200.0};
    case 2: return {daqmx::kTypeK, -200.0, 1372.0};
    case 3: return {daqmx::kTypeR, -50.0, 1768.0};
    case 4: return {daqmx::kTypeS, -50.0, 1768.0};
    case 6: return {daqmx::kTypeN, -200.0, 1300.0};
    case 7: return {daqmx::kTypeB, 250.0, 1800.0};
    default: return {daqmx::kTypeT, -200.0, 400.0};
  }
}

std::uint64_t VibrationBufferSamples(double rate, int blockSize) {
  if (blockSize <= 0) return 0;
  const std::uint64_t wanted = rate > kFastRate ? kFastBufferSamples : kSlowBufferSamples;
  const auto block = static_cast<std::uint64_t>(blockSize);
  return (wanted + block - 1) / block * block;
}

struct DaqSystem::State {
  std::unique_ptr<DaqBackend> backend;

  std::mutex logMutex;
  std::string logPath;
  std::atomic<bool> loggingEnabled{true};

  mutable std::mutex setupMutex;
  Setup setup;

  // The device names of the tasks configured last, for the report.
  mutable std::mutex activeMutex;
  std::vector<std::string> activeVibrationDevices;
  std::string activeTemperatureDevice;

  AcquisitionTask vib{"ReadVibrationData", "Timeout in ReadVibrationData;", "ConfigureVibration",
                      "VibrationTaskCompleted"};
  AcquisitionTask temp{"ReadTemperatureData", "Timeout in ReadTemperatureData;", "ConfigureTemperature",
                       "TemperatureTaskCompleted"};
  IoTask ao, di;

  std::string deviceList;
  std::vector<std::string> devices;

  // Lock step: no worker and no callback threads; Serve does the worker's part on the
  // thread that moves the run's clock.
  bool lockStep = false;
  std::optional<std::chrono::milliseconds> retryAt;   // lock step: after a failed configuration
  unsigned failedGeneration = 0;

  std::atomic<bool> stopRequested{false};
  std::atomic<unsigned> requests{0};
  // Every task is configured and running, and no request is pending.
  std::atomic<bool> configured{false};
  Event stopEvent{Event::Reset::Manual};
  Event configureEvent{Event::Reset::Manual};
  Event requestEvent{Event::Reset::Auto};  // wakes the worker out of a settle or retry pause
  std::thread worker;
  // Callbacks running now. A task cleared from inside its own callback leaves that
  // callback running on the library's thread; shutdown waits for it.
  std::atomic<int> callbacksRunning{0};
  struct CallbackScope {
    explicit CallbackScope(State& s) : state(s) { ++state.callbacksRunning; }
    ~CallbackScope() { --state.callbacksRunning; }
    State& state;
  };

  // Devices already reset in the current configuration pass: a device shared by two
  // tasks is reset once, so the second reset does not abort the first task.
  std::set<std::string> resetThisPass;

  void Log(const std::string& context, const std::string& message) {
    if (!loggingEnabled) return;
    const std::string line = DaqLogLineNow(context, message);
    std::lock_guard lock(logMutex);
    AppendDaqLogLine(logPath, line);
  }

  std::string ErrorText(DaqStatus code) {
    std::string text = backend->GetErrorString(code);
    return text.empty() ? FormatC("Error %d", code) : Clip(std::move(text));
  }
  std::string ExtendedErrorText(DaqStatus code) {
    std::string text = backend->GetExtendedErrorInfo();
    return text.empty() ? ErrorText(code) : Clip(std::move(text));
  }

  bool KnownDevice(const std::string& name) const {
    return name.empty() || std::find(devices.begin(), devices.end(), name) != devices.end();
  }

  // Stores a listed (or empty) device name in the set-up's field that `field` picks.
  template <typename Field>
  bool SetDevice(const std::string& name, Field field) {
    if (!KnownDevice(name)) return false;
    std::lock_guard lock(setupMutex);
    field(setup) = name;
    return true;
  }

  // --- tasks -----------------------------------------------------------------------

  void StopAndClear(TaskBase& task, bool waitUntilDone) {
    task.running = false;
    const TaskHandle handle = task.handle.exchange(0);
    if (handle == 0) return;
    backend->StopTask(handle);
    if (waitUntilDone) backend->WaitUntilTaskDone(handle, kStopWaitSeconds);
    backend->ClearTask(handle);
  }

  // A failed call while building `task`: record it for the next reader, log it and
  // leave the task cleared. Returns the code.
  DaqStatus Fail(TaskBase& task, const char* context, DaqStatus code) {
    const std::string text = ExtendedErrorText(code);
    task.error.Record(code, text);
    Log(context, text);
    StopAndClear(task, false);
    return code;
  }

  DaqStatus ResetDevice(const std::string& device) {
    if (!resetThisPass.insert(device).second) return daqmx::kSuccess;
    return backend->ResetDevice(device);
  }

  // The output or the inputs: forget the old task, then reset the device, create the
  // task, add its channel with `addChannel` and start it.
  template <typename AddChannel>
  DaqStatus ConfigureIo(IoTask& t, const std::string& device, const char* context, AddChannel addChannel) {
    std::lock_guard lock(t.mutex);
    StopAndClear(t, true);
    if (device.empty()) return daqmx::kSuccess;
    DaqStatus status;
    TaskHandle task = 0;
    if ((status = ResetDevice(device)) < 0 || (status = backend->CreateTask(task)) < 0)
      return Fail(t, context, status);
    t.handle = task;
    if ((status = addChannel(task)) < 0 || (status = backend->StartTask(task)) < 0) return Fail(t, context, status);
    t.running = true;
    return daqmx::kSuccess;
  }

  DaqStatus ConfigureAnalogOutput(const Setup& s) {
    return ConfigureIo(ao, s.outputDevice, "ConfigureAnalogOutput", [&](TaskHandle task) {
      return backend->CreateAOVoltageChan(task, s.outputDevice + "/ao0", -kOutputVolts, kOutputVolts, daqmx::kVolts);
    });
  }

  DaqStatus ConfigureDigitalInputs(const Setup& s) {
    return ConfigureIo(di, s.digitalDevice, "ConfigureDigitalInputs", [&](TaskHandle task) {
      return backend->CreateDIChan(task, s.digitalDevice + "/port0", daqmx::kChanForAllLines);
    });
  }

  // The common frame of the two acquisition tasks: under the task's lock, forget the
  // old task and its counters, build the new one with `build` and start it.
  template <typename Build>
  DaqStatus ConfigureAcquisition(AcquisitionTask& t, bool inUse, int blockSize, double rate,
                                 const std::vector<std::string>& devicesToReset, Build build) {
    std::unique_lock lock(t.mutex, std::defer_lock);
    if (!lock.try_lock_for(kConfigureLockWait)) {
      // Someone holds the buffer far longer than any reader should: try again later.
      Log(t.configContext, "Timeout waiting for the data buffer;");
      return -1;
    }
    t.error.Clear();
    t.ResetCounters();
    StopAndClear(t, true);
    if (!inUse) return daqmx::kSuccess;

    DaqStatus status;
    for (const auto& device : devicesToReset)
      if ((status = ResetDevice(device)) < 0) return Fail(t, t.configContext, status);
    t.blockSize = blockSize;
    t.rate = rate;
    t.buffer.assign(static_cast<std::size_t>(kBufferChannels) * static_cast<std::size_t>(blockSize), 0.0);
    TaskHandle task = 0;
    if ((status = backend->CreateTask(task)) < 0) return Fail(t, t.configContext, status);
    t.handle = task;
    if ((status = build(task)) < 0 ||
        (status = backend->RegisterEveryNSamplesEvent(task, daqmx::kAcquiredIntoBuffer,
                                                      static_cast<std::uint32_t>(blockSize),
                                                      [this, &t] {
                                                        CallbackScope scope(*this);
                                                        OnSamples(t);
                                                      })) < 0 ||
        (status = backend->RegisterDoneEvent(task,
                                             [this, &t](DaqStatus done) {
                                               CallbackScope scope(*this);
                                               OnDone(t, done);
                                             })) < 0 ||
        (status = backend->StartTask(task)) < 0)
      return Fail(t, t.configContext, status);
    t.running = true;
    return daqmx::kSuccess;
  }

  DaqStatus ConfigureVibration(const Setup& s) {
    const std::vector<std::string> names = s.VibrationDevicesInUse();
    {
      std::lock_guard lock(activeMutex);
      activeVibrationDevices = names;
    }
    const int block = s.blockRequest;
    const double rate = s.rateRequest;
    return ConfigureAcquisition(vib, !names.empty(), block, rate, names, [&](TaskHandle task) {
      DaqStatus status;
      for (std::size_t d = 0; d < names.size(); ++d) {
        for (int c = 0; c < kInputsPerVibrationDevice; ++c) {
          const std::string channel = FormatC("%s/ai%d", names[d].c_str(), c);
          if ((status = backend->CreateAIVoltageChan(task, channel, daqmx::kPseudoDiff, -kAccelerometerVolts,
                                                     kAccelerometerVolts, daqmx::kVolts)) < 0)
            return status;
          if (s.iepe[d * kInputsPerVibrationDevice + c]) {
            if ((status = backend->SetAICoupling(task, channel, daqmx::kAC)) < 0 ||
                (status = backend->SetAIExcitSrc(task, channel, daqmx::kInternal)) < 0 ||
                (status = backend->SetAIExcitVoltageOrCurrent(task, channel, daqmx::kCurrent)) < 0 ||
                (status = backend->SetAIExcitVal(task, channel, kIepeAmps)) < 0)
              return status;
          } else if ((status = backend->SetAICoupling(task, channel, daqmx::kDC)) < 0 ||
                     (status = backend->SetAIExcitSrc(task, channel, daqmx::kNone)) < 0) {
            return status;
          }
        }
      }
      return backend->CfgSampClkTiming(task, "OnboardClock", rate, daqmx::kRising, daqmx::kContSamps,
                                       VibrationBufferSamples(rate, block));
    });
  }

  DaqStatus ConfigureTemperature(const Setup& s) {
    {
      std::lock_guard lock(activeMutex);
      activeTemperatureDevice = s.temperatureDevice;
    }
    const bool inUse = !s.temperatureDevice.empty();
    std::vector<std::string> toReset;
    if (inUse) toReset.push_back(s.temperatureDevice);
    const DaqStatus status = ConfigureAcquisition(
        temp, inUse, kTemperatureBlock, kTemperatureRate, toReset, [&](TaskHandle task) {
          DaqStatus st;
          for (int c = 0; c < kTemperatureChannels; ++c) {
            const std::string channel = FormatC("%s/ai%d", s.temperatureDevice.c_str(), c);
            if ((st = backend->CreateAIThrmcplChan(task, channel, s.thermocouple.min, s.thermocouple.max,
                                                   daqmx::kDegC, s.thermocouple.value, daqmx::kBuiltIn, 0.0)) < 0 ||
                (st = backend->SetAIAutoZeroMode(task, channel, daqmx::kEverySample)) < 0 ||
                (st = backend->SetAIADCTimingMode(task, channel, daqmx::kHighResolution)) < 0)
              return st;
          }
          return backend->CfgSampClkTiming(task, "", kTemperatureRate, daqmx::kRising, daqmx::kContSamps,
                                           kTemperatureBufferSamples);
        });
    if (status < 0) configured = false;
    return status;
  }

  void StopAll() {
    configured = false;
    for (AcquisitionTask* t : {&vib, &temp}) {
      std::unique_lock lock(t->mutex, std::defer_lock);
      const bool locked = lock.try_lock_for(kConfigureLockWait);
      StopAndClear(*t, false);
      if (locked) t->dataReady = false;
    }
    {
      std::lock_guard lock(ao.mutex);
      if (const TaskHandle task = ao.handle.load()) {
        // Leave the output at 0 V, not at the last level it was driven to.
        const double zero = 0.0;
        std::int32_t written = 0;
        backend->WriteAnalogF64(task, 1, true, kIoTimeoutSeconds, daqmx::kGroupByChannel, &zero, written);
      }
      StopAndClear(ao, false);
    }
    std::lock_guard lock(di.mutex);
    StopAndClear(di, false);
  }

  bool ConfigureAll() {
    Setup s;
    {
      std::lock_guard lock(setupMutex);
      s = setup;
    }
    resetThisPass.clear();
    StopAll();
    struct Step {
      const char* failedContext;
      DaqStatus (State::*configure)(const Setup&);
    };
    for (const Step step : {Step{"Configure::ConfigureAnalogOutput\n", &State::ConfigureAnalogOutput},
                            Step{"Configure::ConfigureVibration\n", &State::ConfigureVibration},
                            Step{"Configure::ConfigureTemperature\n", &State::ConfigureTemperature},
                            Step{"Configure::ConfigureDigitalInputs\n", &State::ConfigureDigitalInputs}}) {
      if ((this->*step.configure)(s) < 0) {
        Log(step.failedContext, StatusReport());
        return false;
      }
    }
    Log("Configure", StatusReport());
    return true;
  }

  // Waits up to `time` for shutdown or a new request; false on shutdown.
  bool Pause(std::chrono::milliseconds time) {
    Event::WaitAny({&stopEvent, &requestEvent}, time);
    return !stopRequested;
  }

  // The worker's loop in lock step, one step per tick: a pending request is configured
  // at once, a failed one again after the retry pause (or a newer request).
  void Serve(std::chrono::milliseconds now) {
    if (!configureEvent.IsSet()) return;
    const unsigned generation = requests.load();
    if (retryAt && now < *retryAt && generation == failedGeneration) return;
    requestEvent.Clear();
    if (!ConfigureAll()) {
      retryAt = now + std::chrono::duration_cast<std::chrono::milliseconds>(kRetryPause);
      failedGeneration = generation;
      return;
    }
    retryAt.reset();
    if (requests.load() == generation) {
      configured = true;
      configureEvent.Clear();
    }
  }

  void Work() {
    while (!stopRequested) {
      if (Event::WaitAny({&stopEvent, &configureEvent}, kRequestPoll) != 1) continue;
      requestEvent.Clear();
      const unsigned generation = requests.load();
      if (!ConfigureAll()) {
        Pause(kRetryPause);
        continue;
      }
      if (requests.load() == generation) configured = true;
      if (!Pause(kSettleTime)) break;
      configureEvent.Clear();
      // A request that came while configuring or settling is taken at once.
      if (requests.load() != generation) configureEvent.Set();
    }
    StopAll();
  }

  // --- readers (the user-interface thread) ---------------------------------------------

  // A pending error, reported once; else the newest block, handed over once: `copy`
  // gets channel i of the block for destination firstChannel + i, for every such
  // destination from 0 up to min(channelLimit, destinations).
  template <typename Copy>
  int TakeBlock(AcquisitionTask& t, std::size_t destinations, int firstChannel, int channelLimit, Copy copy) {
    if (const DaqStatus error = t.error.Take()) return error;
    if (t.handle.load() == 0 || !t.running || !t.dataReady) return 0;
    std::unique_lock lock(t.mutex, std::defer_lock);
    if (!lock.try_lock_for(kReaderLockWait) || !t.dataReady) return 0;
    if (t.unreadBlocks > 0) {
      // Lock step: only the newest of the blocks announced since the last read is made.
      t.unreadBlocks = 0;
      const TaskHandle task = t.handle.load();
      backend->ReadFromNewest(task, static_cast<std::uint64_t>(t.blockSize.load()));
      if (const DaqStatus status = ReadBlock(t, task); status < 0) {
        t.dataReady = false;
        lock.unlock();
        Log(t.readContext, t.error.Text());
        return t.error.Take();
      }
    }
    const auto block = static_cast<std::size_t>(t.blockSize.load());
    const long end = std::min<long>(channelLimit, static_cast<long>(destinations));
    for (int i = std::max(0, -firstChannel); i < kBufferChannels && firstChannel + i < end; ++i)
      copy(static_cast<std::size_t>(firstChannel + i),
           std::span<const double>(t.buffer.data() + static_cast<std::size_t>(i) * block, block));
    ++t.read;
    t.dataReady = false;
    return 1;
  }

  // --- callbacks (the back end's threads) ----------------------------------------------

  void OnSamples(AcquisitionTask& t) {
    std::unique_lock lock(t.mutex, std::defer_lock);
    if (!lock.try_lock_for(kCallbackLockWait)) {
      ++t.missed;
      Log(t.readContext, t.timeoutText);
      return;
    }
    const TaskHandle task = t.handle.load();
    if (task == 0) return;
    if (lockStep) {
      // The reader makes the block when it takes it: blocks that are overwritten
      // unread before then cost nothing.
      ++t.received;
      ++t.unreadBlocks;
      t.dataReady = true;
      return;
    }
    const DaqStatus status = ReadBlock(t, task);
    if (status == daqmx::kSuccess) {
      ++t.received;
      t.dataReady = true;
      return;
    }
    if (status < 0) {
      lock.unlock();
      Log(t.readContext, t.error.Text());
    }
  }

  // Reads one block of `task` into the buffer (its lock held). An error is recorded for
  // the reader, a warning's text kept for the report.
  DaqStatus ReadBlock(AcquisitionTask& t, TaskHandle task) {
    std::fill(t.buffer.begin(), t.buffer.end(), 0.0);
    std::int32_t read = 0;
    const DaqStatus status = backend->ReadAnalogF64(task, t.blockSize.load(), 0.0, daqmx::kGroupByChannel,
                                                    t.buffer.data(), static_cast<std::uint32_t>(t.buffer.size()), read);
    if (status == daqmx::kSuccess) return status;
    const std::string text = ExtendedErrorText(status);
    if (status > 0) {
      t.error.SetText(text);
    } else {
      t.error.Record(status, text);
    }
    return status;
  }

  void OnDone(AcquisitionTask& t, DaqStatus status) {
    if (status == daqmx::kSuccess) {
      Log(t.completedContext, "Normal Completion");
      return;
    }
    const std::string text = ErrorText(status);
    if (status > 0) {
      Log(t.completedContext, text);
      return;
    }
    t.error.Record(status, text);
    t.running = false;
    configured = false;
    {
      // Without the lock (the worker is rebuilding the task) the worker clears it.
      std::unique_lock lock(t.mutex, std::defer_lock);
      if (lock.try_lock_for(kCallbackLockWait)) {
        if (const TaskHandle task = t.handle.exchange(0)) backend->ClearTask(task);
      }
    }
    Log(t.completedContext, text);
  }

  // --- report --------------------------------------------------------------------------

  std::string TaskState(TaskHandle task) {
    bool done = false;
    backend->IsTaskDone(task, done);
    return done ? "Done" : "Running";
  }

  std::string StatusReport() {
    std::string r = "Vibration Task\n";
    auto counters = [&r](const AcquisitionTask& t) {
      r += FormatC("Blocks Received:\t%d\n", t.received.load());
      r += FormatC("Blocks Missed:\t%d\n", t.missed.load());
      r += FormatC("Blocks Read:\t%d\n", t.read.load());
    };
    counters(vib);
    if (const TaskHandle task = vib.handle.load()) {
      double rate = 0.0;
      std::string source;
      std::uint32_t divisor = 0;
      std::int32_t timing = 0;
      backend->GetSampClkRate(task, rate);
      backend->GetSampClkSrc(task, source);
      backend->GetSampClkTimebaseDiv(task, divisor);
      backend->GetSampTimingType(task, timing);
      r += FormatC("Status:\t%s\n", TaskState(task).c_str());
      r += FormatC("Sample Rate:\t%f\n", rate);
      r += FormatC("Block Size:\t%d\n", vib.blockSize.load());
      r += FormatC("Clock Source:\t%s\n", source.c_str());
      r += FormatC("Timebase Divisor:\t%d\n", static_cast<int>(divisor));
      r += FormatC("SampTimingType:\t%d\n", timing);
      std::vector<std::string> names;
      {
        std::lock_guard lock(activeMutex);
        names = activeVibrationDevices;
      }
      for (std::size_t d = 0; d < names.size(); ++d) {
        for (int c = 0; c < kInputsPerVibrationDevice; ++c) {
          const std::string channel = FormatC("%s/ai%d", names[d].c_str(), c);
          std::int32_t coupling = 0, excitation = 0;
          const bool couplingRead = backend->GetAICoupling(task, channel, coupling) >= 0;
          const bool excitationRead = backend->GetAIExcitSrc(task, channel, excitation) >= 0;
          r += FormatC("CH%d:\tCoupling:\t", static_cast<int>(d) * kInputsPerVibrationDevice + c);
          r += !couplingRead                 ? "ERROR\t"
               : coupling == daqmx::kAC      ? "AC\t"
               : coupling == daqmx::kDC      ? "DC\t"
               : coupling == daqmx::kGND     ? "GND\t"
                                             : "ERROR\t";
          r += "Excitation Source\t";
          r += excitationRead && excitation == daqmx::kExternal   ? "External\t"
               : excitationRead && excitation == daqmx::kInternal ? "Internal\t"
                                                                  : "None\t";
          r += "\n";
        }
      }
    } else {
      r += "Status:\tTask not started!\n";
    }
    r += FormatC("Last Error:\t%d: %s\n", vib.error.Code(), vib.error.Text().c_str());

    r += "\n\nTemperature Task\n";
    counters(temp);
    if (const TaskHandle task = temp.handle.load()) {
      double rate = 0.0;
      backend->GetSampClkRate(task, rate);
      r += FormatC("Temperature Task:\t%s\n", TaskState(task).c_str());
      r += FormatC("Sample Rate:\t%f\n", rate);
      r += FormatC("Last Error:\t%s\n", temp.error.Text().c_str());
    } else {
      r += "Task not started!";
    }

    r += "\n\nOutput Task\n\nOutputs\n";
    IoSection(r, ao);
    r += "\n\nDigital Inputs\n";
    IoSection(r, di);

    const DaqVersion version = backend->Version();
    r += FormatC("\nNIDaqMX Version: %d.%d.%d\n", version.major, version.minor, version.update);
    r += FormatC("\nAvailable Devices: %s\n", deviceList.c_str());
    return r;
  }

  void IoSection(std::string& r, IoTask& t) {
    if (const TaskHandle task = t.handle.load()) {
      r += FormatC("Output Task:\t%s\n", TaskState(task).c_str());
      r += FormatC("Last Error:\t%s\n", t.error.Text().c_str());
    } else {
      r += "Task not started!";
    }
  }
};

DaqSystem::DaqSystem(std::unique_ptr<DaqBackend> backend, std::string logPath, bool loggingEnabled)
    : s_(std::make_unique<State>()) {
  s_->backend = std::move(backend);
  s_->logPath = std::move(logPath);
  s_->loggingEnabled = loggingEnabled;
  const DaqStatus status = s_->backend->GetSysDevNames(s_->deviceList);
  if (status < 0) {
    s_->Log("GetSysDevNames", s_->ExtendedErrorText(status));
    s_->deviceList.clear();
  }
  s_->devices = SplitDeviceList(s_->deviceList);
  s_->lockStep = s_->backend->InLockStep();
  if (!s_->lockStep) s_->worker = std::thread([state = s_.get()] { state->Work(); });
}

DaqSystem::~DaqSystem() {
  s_->stopRequested = true;
  s_->stopEvent.Set();
  if (s_->worker.joinable()) {
    s_->worker.join();
  } else {
    s_->StopAll();
  }
  while (s_->callbacksRunning.load() > 0) std::this_thread::sleep_for(1ms);
  // Every task is cleared: no callback can arrive any more.
  s_->backend.reset();
}

bool DaqSystem::SetVibrationDevice(int index, const std::string& name) {
  if (index < 0 || index >= kVibrationDevices) return false;
  return s_->SetDevice(name, [index](Setup& s) -> std::string& {
    return s.vibrationDevices[static_cast<std::size_t>(index)];
  });
}

bool DaqSystem::SetTemperatureDevice(const std::string& name) {
  return s_->SetDevice(name, [](Setup& s) -> std::string& { return s.temperatureDevice; });
}

bool DaqSystem::SetDigitalDevice(const std::string& name) {
  return s_->SetDevice(name, [](Setup& s) -> std::string& { return s.digitalDevice; });
}

bool DaqSystem::SetOutputDevice(const std::string& name) {
  return s_->SetDevice(name, [](Setup& s) -> std::string& { return s.outputDevice; });
}

void DaqSystem::SetIepe(int channel, bool on) {
  if (channel < 0 || channel >= kVibrationChannels) return;
  std::lock_guard lock(s_->setupMutex);
  s_->setup.iepe[static_cast<std::size_t>(channel)] = on;
}

void DaqSystem::SetThermocoupleType(int index) {
  std::lock_guard lock(s_->setupMutex);
  s_->setup.thermocouple = ThermocoupleTypeForIndex(index);
}

void DaqSystem::SetVibrationRequest(double rate, int blockSize) {
  // A zero or negative request would divide by zero or allocate nothing to read into.
  if (!(rate > 0.0) || !std::isfinite(rate) || blockSize <= 0) return;
  std::lock_guard lock(s_->setupMutex);
  s_->setup.rateRequest = rate;
  s_->setup.blockRequest = blockSize;
}

void DaqSystem::SetLogging(bool on) { s_->loggingEnabled = on; }

void DaqSystem::SetLogPath(std::string path) {
  std::lock_guard lock(s_->logMutex);
  s_->logPath = std::move(path);
}

void DaqSystem::RequestConfigure() {
  s_->configured = false;
  ++s_->requests;
  s_->configureEvent.Set();
  s_->requestEvent.Set();
}

void DaqSystem::Serve(std::chrono::milliseconds now) {
  if (!s_->lockStep) return;
  s_->Serve(now);
  s_->backend->ServeDueEvents();
}

bool DaqSystem::inLockStep() const { return s_->lockStep; }

int DaqSystem::GetVibration(std::span<const std::span<float>> dest, int firstChannel, int channelLimit) {
  return s_->TakeBlock(s_->vib, dest.size(), firstChannel, channelLimit,
                       [&](std::size_t to, std::span<const double> channel) {
                         const std::span<float> out = dest[to];
                         const std::size_t count = std::min(channel.size(), out.size());
                         std::transform(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(count),
                                        out.begin(), [](double x) { return static_cast<float>(x); });
                       });
}

int DaqSystem::GetTemperature(std::span<float> dest, int firstChannel, int channelLimit) {
  return s_->TakeBlock(s_->temp, dest.size(), firstChannel, channelLimit,
                       [&](std::size_t to, std::span<const double> channel) {
                         dest[to] = static_cast<float>(channel[1]);
                       });
}

int DaqSystem::GetDigital(std::uint32_t& out) {
  IoTask& t = s_->di;
  if (const DaqStatus error = t.error.Take()) return error;
  std::lock_guard lock(t.mutex);
  const TaskHandle task = t.handle.load();
  if (task == 0 || !t.running) return 0;
  std::uint32_t word = 0;
  std::int32_t read = 0;
  const DaqStatus status =
      s_->backend->ReadDigitalU32(task, 1, kIoTimeoutSeconds, daqmx::kGroupByChannel, &word, 1, read);
  if (status < 0) {
    const std::string text = s_->ExtendedErrorText(status);
    t.error.SetText(text);
    s_->Log("GetDigital", text);
    s_->StopAndClear(t, false);
    return status;
  }
  out = word;
  return 1;
}

int DaqSystem::SetDCOutput(double volts) {
  IoTask& t = s_->ao;
  if (const DaqStatus error = t.error.Take()) return error;
  if (!(volts >= -kOutputVolts && volts <= kOutputVolts)) return 0;
  std::lock_guard lock(t.mutex);
  const TaskHandle task = t.handle.load();
  if (task == 0 || !t.running) return 0;
  std::int32_t written = 0;
  const DaqStatus status =
      s_->backend->WriteAnalogF64(task, 1, true, kIoTimeoutSeconds, daqmx::kGroupByChannel, &volts, written);
  if (status < 0) {
    const std::string text = s_->ExtendedErrorText(status);
    t.error.SetText(text);
    s_->Log("setDCOutput", text);
    s_->StopAndClear(t, false);
    return -1;
  }
  return 1;
}

std::string DaqSystem::ErrorText(DaqStatus code) { return s_->ErrorText(code); }

std::string DaqSystem::StatusReport() { return s_->StatusReport(); }

void DaqSystem::Log(const std::string& context, const std::string& message) { s_->Log(context, message); }

std::array<double, kTemperatureChannels> DaqSystem::ColdJunctionTemperatures() {
  std::array<double, kTemperatureChannels> result;
  result.fill(std::numeric_limits<double>::quiet_NaN());
  AcquisitionTask& t = s_->temp;
  std::unique_lock lock(t.mutex, std::defer_lock);
  if (!lock.try_lock_for(kReaderLockWait)) return result;
  const TaskHandle task = t.handle.load();
  if (task == 0 || !t.running) return result;
  std::string device;
  {
    std::lock_guard active(s_->activeMutex);
    device = s_->activeTemperatureDevice;
  }
  for (int c = 0; c < kTemperatureChannels; ++c) {
    double celsius = 0.0;
    if (s_->backend->GetColdJunctionTemperature(task, FormatC("%s/ai%d", device.c_str(), c), celsius) >= 0)
      result[static_cast<std::size_t>(c)] = celsius;
  }
  return result;
}

const std::string& DaqSystem::deviceList() const { return s_->deviceList; }
bool DaqSystem::devicesPresent() const { return !s_->deviceList.empty(); }

double DaqSystem::vibrationBlockSeconds() const {
  const double rate = s_->vib.rate.load();
  return rate > 0.0 ? s_->vib.blockSize.load() / rate : 0.0;
}
int DaqSystem::vibrationBlockSize() const { return s_->vib.blockSize.load(); }
double DaqSystem::vibrationRate() const { return s_->vib.rate.load(); }
TaskCounters DaqSystem::vibrationCounters() const { return s_->vib.Counters(); }
TaskCounters DaqSystem::temperatureCounters() const { return s_->temp.Counters(); }
bool DaqSystem::configured() const { return s_->configured.load(); }
DaqBackend& DaqSystem::backend() { return *s_->backend; }

}  // namespace kelvora::daq
