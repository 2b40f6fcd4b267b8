/*
 * Binds the program's back-end interface to the vendor's C library, loaded at run time.
 * LoadVendorBackend opens the library, resolves every needed function into an Api table and checks
 * the reported version. Only then does it build a VendorBackend, which owns the library handle.
 * Each call converts the integer task handle to the library's pointer, passes it through, and
 * copies any text out of fixed buffers. Callbacks go through plain C trampolines with heap bridges
 * kept per task; bridges of a cleared task are retired and freed at the next CreateTask outside a
 * callback.
 */
#include "daq/VendorBackend.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "daq/DaqmxApi.h"
#include "platform/SharedLibrary.h"
#include "platform/Text.h"

namespace kelvora::daq {
namespace {

// Older libraries lack calls we rely on (the sample events among them).
constexpr std::uint32_t kOldestMajorVersion = 9;
// Buffer size in chars, terminator included, for error texts and the clock source name.
constexpr std::uint32_t kTextSize = 2048;
// A separate, larger buffer, because all device names come back in one string.
constexpr std::uint32_t kDeviceListSize = 4096;

// The library's functions, looked up by name.
struct Api {
  // Each member has the exact type of the declared library function, so every call through it is
  // checked against the header's prototype. All members stay null until Resolve fills them.
  decltype(&DAQmxCreateTask) CreateTask = nullptr;
  decltype(&DAQmxStartTask) StartTask = nullptr;
  decltype(&DAQmxStopTask) StopTask = nullptr;
  decltype(&DAQmxClearTask) ClearTask = nullptr;
  decltype(&DAQmxWaitUntilTaskDone) WaitUntilTaskDone = nullptr;
  decltype(&DAQmxIsTaskDone) IsTaskDone = nullptr;
  decltype(&DAQmxResetDevice) ResetDevice = nullptr;
  decltype(&DAQmxGetSysDevNames) GetSysDevNames = nullptr;
  decltype(&DAQmxCreateAIVoltageChan) CreateAIVoltageChan = nullptr;
  decltype(&DAQmxSetAICoupling) SetAICoupling = nullptr;
  decltype(&DAQmxSetAIExcitSrc) SetAIExcitSrc = nullptr;
  decltype(&DAQmxSetAIExcitVoltageOrCurrent) SetAIExcitVoltageOrCurrent = nullptr;
  decltype(&DAQmxSetAIExcitVal) SetAIExcitVal = nullptr;
  decltype(&DAQmxGetAICoupling) GetAICoupling = nullptr;
  decltype(&DAQmxGetAIExcitSrc) GetAIExcitSrc = nullptr;
  decltype(&DAQmxCreateAIThrmcplChan) CreateAIThrmcplChan = nullptr;
  decltype(&DAQmxSetAIAutoZeroMode) SetAIAutoZeroMode = nullptr;
  decltype(&DAQmxSetAIADCTimingMode) SetAIADCTimingMode = nullptr;
  decltype(&DAQmxGetAIThrmcplCJCVal) GetAIThrmcplCJCVal = nullptr;
  decltype(&DAQmxCreateAOVoltageChan) CreateAOVoltageChan = nullptr;
  decltype(&DAQmxCreateDIChan) CreateDIChan = nullptr;
  decltype(&DAQmxCfgSampClkTiming) CfgSampClkTiming = nullptr;
  decltype(&DAQmxGetSampClkRate) GetSampClkRate = nullptr;
  decltype(&DAQmxGetSampClkSrc) GetSampClkSrc = nullptr;
  decltype(&DAQmxGetSampClkTimebaseDiv) GetSampClkTimebaseDiv = nullptr;
  decltype(&DAQmxGetSampTimingType) GetSampTimingType = nullptr;
  decltype(&DAQmxRegisterEveryNSamplesEvent) RegisterEveryNSamplesEvent = nullptr;
  decltype(&DAQmxRegisterDoneEvent) RegisterDoneEvent = nullptr;
  decltype(&DAQmxReadAnalogF64) ReadAnalogF64 = nullptr;
  decltype(&DAQmxReadDigitalU32) ReadDigitalU32 = nullptr;
  decltype(&DAQmxWriteAnalogF64) WriteAnalogF64 = nullptr;
  decltype(&DAQmxGetExtendedErrorInfo) GetExtendedErrorInfo = nullptr;
  decltype(&DAQmxGetErrorString) GetErrorString = nullptr;
  // The three version getters are required too: LoadVendorBackend calls them before it accepts the
  // library.
  decltype(&DAQmxGetSysNIDAQMajorVersion) GetMajorVersion = nullptr;
  decltype(&DAQmxGetSysNIDAQMinorVersion) GetMinorVersion = nullptr;
  decltype(&DAQmxGetSysNIDAQUpdateVersion) GetUpdateVersion = nullptr;
};

// Fills every member of `api`; the first name the library lacks, or empty.
std::string Resolve(const platform::SharedLibrary& library, Api& api) {
  // Only the first missing name is kept, but every slot is still looked up.
  std::string missing;
  auto find = [&](const char* name, auto& slot) {
    // A data pointer turned into a function pointer, the way the loader means it.
    void* symbol = library.Symbol(name);
    // memcpy copies the bits instead of casting directly between object and function pointer
    // types, which standard C++ supports only conditionally.
    std::memcpy(&slot, &symbol, sizeof slot);
    if (!slot && missing.empty()) missing = name;
  };
  find("DAQmxCreateTask", api.CreateTask);
  find("DAQmxStartTask", api.StartTask);
  find("DAQmxStopTask", api.StopTask);
  find("DAQmxClearTask", api.ClearTask);
  find("DAQmxWaitUntilTaskDone", api.WaitUntilTaskDone);
  find("DAQmxIsTaskDone", api.IsTaskDone);
  find("DAQmxResetDevice", api.ResetDevice);
  find("DAQmxGetSysDevNames", api.GetSysDevNames);
  find("DAQmxCreateAIVoltageChan", api.CreateAIVoltageChan);
  find("DAQmxSetAICoupling", api.SetAICoupling);
  find("DAQmxSetAIExcitSrc", api.SetAIExcitSrc);
  find("DAQmxSetAIExcitVoltageOrCurrent", api.SetAIExcitVoltageOrCurrent);
  find("DAQmxSetAIExcitVal", api.SetAIExcitVal);
  find("DAQmxGetAICoupling", api.GetAICoupling);
  find("DAQmxGetAIExcitSrc", api.GetAIExcitSrc);
  find("DAQmxCreateAIThrmcplChan", api.CreateAIThrmcplChan);
  find("DAQmxSetAIAutoZeroMode", api.SetAIAutoZeroMode);
  find("DAQmxSetAIADCTimingMode", api.SetAIADCTimingMode);
  find("DAQmxGetAIThrmcplCJCVal", api.GetAIThrmcplCJCVal);
  find("DAQmxCreateAOVoltageChan", api.CreateAOVoltageChan);
  find("DAQmxCreateDIChan", api.CreateDIChan);
  find("DAQmxCfgSampClkTiming", api.CfgSampClkTiming);
  find("DAQmxGetSampClkRate", api.GetSampClkRate);
  find("DAQmxGetSampClkSrc", api.GetSampClkSrc);
  find("DAQmxGetSampClkTimebaseDiv", api.GetSampClkTimebaseDiv);
  find("DAQmxGetSampTimingType", api.GetSampTimingType);
  find("DAQmxRegisterEveryNSamplesEvent", api.RegisterEveryNSamplesEvent);
  find("DAQmxRegisterDoneEvent", api.RegisterDoneEvent);
  find("DAQmxReadAnalogF64", api.ReadAnalogF64);
  find("DAQmxReadDigitalU32", api.ReadDigitalU32);
  find("DAQmxWriteAnalogF64", api.WriteAnalogF64);
  find("DAQmxGetExtendedErrorInfo", api.GetExtendedErrorInfo);
  find("DAQmxGetErrorString", api.GetErrorString);
  find("DAQmxGetSysNIDAQMajorVersion", api.GetMajorVersion);
  find("DAQmxGetSysNIDAQMinorVersion", api.GetMinorVersion);
  find("DAQmxGetSysNIDAQUpdateVersion", api.GetUpdateVersion);
  // Empty only when all 36 names resolved to non-null symbols.
  return missing;
}

// The interface's task handle is an integer and the library's task is a pointer, so both
// directions go through uintptr_t. A null library task becomes 0, the same value CreateTask
// reports on failure.
DAQmxTask ToC(TaskHandle task) { return reinterpret_cast<DAQmxTask>(static_cast<std::uintptr_t>(task)); }
TaskHandle FromC(DAQmxTask task) { return static_cast<TaskHandle>(reinterpret_cast<std::uintptr_t>(task)); }

// The library calls plain C functions with a data pointer; these carry our callbacks.
struct SamplesBridge {
  // Held on the heap, so the address given to the library as callback data stays fixed while the
  // vectors holding it grow.
  DaqBackend::SamplesCallback callback;
};
struct DoneBridge {
  DaqBackend::DoneCallback callback;
};
// Every bridge registered on one task; a task may register several of each kind.
struct TaskBridges {
  std::vector<std::unique_ptr<SamplesBridge>> samples;
  std::vector<std::unique_ptr<DoneBridge>> done;
};

// Set while a callback runs on this thread: a task cleared from inside its own callback
// must not free the bridge that is running.
thread_local bool tInCallback = false;

// RAII clears the flag on every exit, including when the callback throws.
struct CallbackScope {
  CallbackScope() { tInCallback = true; }
  ~CallbackScope() { tInCallback = false; }
};

// Ignores the library's task, event type and sample count, calls the bridge's callback with no
// arguments, and returns 0 to the library whatever happens.
std::int32_t SamplesTrampoline(DAQmxTask, std::int32_t, std::uint32_t, void* data) {
  CallbackScope scope;
  try {
    static_cast<SamplesBridge*>(data)->callback();
  } catch (...) {
    // Nothing may unwind into the library's thread.
  }
  return 0;
}

// Passes the library's completion status on to the callback.
std::int32_t DoneTrampoline(DAQmxTask, std::int32_t status, void* data) {
  CallbackScope scope;
  try {
    static_cast<DoneBridge*>(data)->callback(status);
  } catch (...) {
  }
  return 0;
}

// Owns the loaded library. Members are destroyed in reverse order, so library_ (declared first)
// goes last, after every bridge.
class VendorBackend final : public DaqBackend {
 public:
  VendorBackend(platform::SharedLibrary library, const Api& api, DaqVersion version)
      : library_(std::move(library)), api_(api), version_(version) {}

  ~VendorBackend() override {
    // The set is copied under the lock and the tasks are cleared outside it, because ClearTask
    // takes the same non-recursive mutex.
    std::set<TaskHandle> left;
    {
      std::lock_guard lock(mutex_);
      left = tasks_;
    }
    // The library's threads must be quiet before it is unloaded.
    for (TaskHandle task : left) ClearTask(task);
  }

  std::string Name() const override { return "daqmx"; }
  DaqVersion Version() const override { return version_; }

  // Names are copied only on success; on failure they are left empty.
  DaqStatus GetSysDevNames(std::string& names) override {
    std::vector<char> text(kDeviceListSize, '\0');
    const DaqStatus status = api_.GetSysDevNames(text.data(), kDeviceListSize);
    names = status < 0 ? std::string() : std::string(text.data());
    return status;
  }
  DaqStatus ResetDevice(const std::string& device) override { return api_.ResetDevice(device.c_str()); }

  DaqStatus CreateTask(TaskHandle& task) override {
    DAQmxTask handle = nullptr;
    const DaqStatus status = api_.CreateTask("", &handle);
    // On failure the handle is reported as 0 and not tracked.
    task = status < 0 ? 0 : FromC(handle);
    std::lock_guard lock(mutex_);
    if (task) tasks_.insert(task);
    // Bridges of tasks cleared earlier are freed only now, well after the library
    // finished their last callback.
    if (!tInCallback) retired_.clear();
    return status;
  }
  DaqStatus StartTask(TaskHandle task) override { return api_.StartTask(ToC(task)); }
  DaqStatus StopTask(TaskHandle task) override { return api_.StopTask(ToC(task)); }
  // The task is forgotten and its bridges retired even when the library call fails, so the
  // destructor never clears it a second time. The bridges are retired rather than freed because
  // one of this task's callbacks may still be running, possibly the very caller.
  DaqStatus ClearTask(TaskHandle task) override {
    const DaqStatus status = api_.ClearTask(ToC(task));
    std::lock_guard lock(mutex_);
    tasks_.erase(task);
    if (auto found = bridges_.find(task); found != bridges_.end()) {
      retired_.push_back(std::move(found->second));
      bridges_.erase(found);
    }
    return status;
  }
  DaqStatus WaitUntilTaskDone(TaskHandle task, double timeoutSeconds) override {
    return api_.WaitUntilTaskDone(ToC(task), timeoutSeconds);
  }
  // value starts at 0, so a failed call reports not done.
  DaqStatus IsTaskDone(TaskHandle task, bool& done) override {
    std::uint32_t value = 0;
    const DaqStatus status = api_.IsTaskDone(ToC(task), &value);
    done = value != 0;
    return status;
  }

  DaqStatus CreateAIVoltageChan(TaskHandle task, const std::string& channel, std::int32_t terminalConfig, double min,
                                double max, std::int32_t units) override {
    // The empty name and the null pointer fill library parameters that this interface does not
    // expose.
    return api_.CreateAIVoltageChan(ToC(task), channel.c_str(), "", terminalConfig, min, max, units, nullptr);
  }
  DaqStatus SetAICoupling(TaskHandle task, const std::string& channel, std::int32_t coupling) override {
    return api_.SetAICoupling(ToC(task), channel.c_str(), coupling);
  }
  DaqStatus SetAIExcitSrc(TaskHandle task, const std::string& channel, std::int32_t source) override {
    return api_.SetAIExcitSrc(ToC(task), channel.c_str(), source);
  }
  DaqStatus SetAIExcitVoltageOrCurrent(TaskHandle task, const std::string& channel, std::int32_t kind) override {
    return api_.SetAIExcitVoltageOrCurrent(ToC(task), channel.c_str(), kind);
  }
  DaqStatus SetAIExcitVal(TaskHandle task, const std::string& channel, double value) override {
    return api_.SetAIExcitVal(ToC(task), channel.c_str(), value);
  }
  DaqStatus GetAICoupling(TaskHandle task, const std::string& channel, std::int32_t& coupling) override {
    return api_.GetAICoupling(ToC(task), channel.c_str(), &coupling);
  }
  DaqStatus GetAIExcitSrc(TaskHandle task, const std::string& channel, std::int32_t& source) override {
    return api_.GetAIExcitSrc(ToC(task), channel.c_str(), &source);
  }

  DaqStatus CreateAIThrmcplChan(TaskHandle task, const std::string& channel, double min, double max,
                                std::int32_t units, std::int32_t thermocoupleType, std::int32_t cjcSource,
                                double cjcValue) override {
    return api_.CreateAIThrmcplChan(ToC(task), channel.c_str(), "", min, max, units, thermocoupleType, cjcSource,
                                    cjcValue, "");
  }
  DaqStatus SetAIAutoZeroMode(TaskHandle task, const std::string& channel, std::int32_t mode) override {
    return api_.SetAIAutoZeroMode(ToC(task), channel.c_str(), mode);
  }
  DaqStatus SetAIADCTimingMode(TaskHandle task, const std::string& channel, std::int32_t mode) override {
    return api_.SetAIADCTimingMode(ToC(task), channel.c_str(), mode);
  }
  DaqStatus GetColdJunctionTemperature(TaskHandle task, const std::string& channel, double& celsius) override {
    return api_.GetAIThrmcplCJCVal(ToC(task), channel.c_str(), &celsius);
  }

  DaqStatus CreateAOVoltageChan(TaskHandle task, const std::string& channel, double min, double max,
                                std::int32_t units) override {
    return api_.CreateAOVoltageChan(ToC(task), channel.c_str(), "", min, max, units, nullptr);
  }
  DaqStatus CreateDIChan(TaskHandle task, const std::string& lines, std::int32_t lineGrouping) override {
    return api_.CreateDIChan(ToC(task), lines.c_str(), "", lineGrouping);
  }

  DaqStatus CfgSampClkTiming(TaskHandle task, const std::string& source, double rate, std::int32_t activeEdge,
                             std::int32_t sampleMode, std::uint64_t samplesPerChannel) override {
    // The library takes a null source as its default clock.
    return api_.CfgSampClkTiming(ToC(task), source.empty() ? nullptr : source.c_str(), rate, activeEdge, sampleMode,
                                 samplesPerChannel);
  }
  DaqStatus GetSampClkRate(TaskHandle task, double& rate) override { return api_.GetSampClkRate(ToC(task), &rate); }
  // The source is empty when the call fails.
  DaqStatus GetSampClkSrc(TaskHandle task, std::string& source) override {
    std::vector<char> text(kTextSize, '\0');
    const DaqStatus status = api_.GetSampClkSrc(ToC(task), text.data(), kTextSize);
    source = status < 0 ? std::string() : std::string(text.data());
    return status;
  }
  DaqStatus GetSampClkTimebaseDiv(TaskHandle task, std::uint32_t& divisor) override {
    return api_.GetSampClkTimebaseDiv(ToC(task), &divisor);
  }
  DaqStatus GetSampTimingType(TaskHandle task, std::int32_t& type) override {
    return api_.GetSampTimingType(ToC(task), &type);
  }

  // The bridge is stored before the library receives its address, so a callback that arrives at
  // once finds it alive. A failed registration still leaves the bridge stored until the task is
  // cleared.
  DaqStatus RegisterEveryNSamplesEvent(TaskHandle task, std::int32_t eventType, std::uint32_t samples,
                                       SamplesCallback callback) override {
    auto bridge = std::make_unique<SamplesBridge>(SamplesBridge{std::move(callback)});
    SamplesBridge* data = bridge.get();
    {
      std::lock_guard lock(mutex_);
      bridges_[task].samples.push_back(std::move(bridge));
    }
    return api_.RegisterEveryNSamplesEvent(ToC(task), eventType, samples, 0, &SamplesTrampoline, data);
  }
  DaqStatus RegisterDoneEvent(TaskHandle task, DoneCallback callback) override {
    auto bridge = std::make_unique<DoneBridge>(DoneBridge{std::move(callback)});
    DoneBridge* data = bridge.get();
    {
      std::lock_guard lock(mutex_);
      bridges_[task].done.push_back(std::move(bridge));
    }
    return api_.RegisterDoneEvent(ToC(task), 0, &DoneTrampoline, data);
  }

  DaqStatus ReadAnalogF64(TaskHandle task, std::int32_t samplesPerChannel, double timeoutSeconds,
                          std::int32_t fillMode, double* data, std::uint32_t arraySize, std::int32_t& read) override {
    // The signed fill mode is cast to the library's unsigned parameter, and the trailing null
    // fills the last parameter, unused here.
    return api_.ReadAnalogF64(ToC(task), samplesPerChannel, timeoutSeconds, static_cast<std::uint32_t>(fillMode), data,
                              arraySize, &read, nullptr);
  }
  DaqStatus ReadDigitalU32(TaskHandle task, std::int32_t samplesPerChannel, double timeoutSeconds,
                           std::int32_t fillMode, std::uint32_t* data, std::uint32_t arraySize,
                           std::int32_t& read) override {
    return api_.ReadDigitalU32(ToC(task), samplesPerChannel, timeoutSeconds, static_cast<std::uint32_t>(fillMode),
                               data, arraySize, &read, nullptr);
  }
  DaqStatus WriteAnalogF64(TaskHandle task, std::int32_t samplesPerChannel, bool autoStart, double timeoutSeconds,
                           std::int32_t dataLayout, const double* data, std::int32_t& written) override {
    // The bool becomes the library's 0 or 1, and the signed layout is cast to unsigned.
    return api_.WriteAnalogF64(ToC(task), samplesPerChannel, autoStart ? 1u : 0u, timeoutSeconds,
                               static_cast<std::uint32_t>(dataLayout), data, &written, nullptr);
  }

  // The call's status is ignored; the zero-filled buffer makes a failed call return empty text.
  std::string GetExtendedErrorInfo() override {
    std::vector<char> text(kTextSize, '\0');
    api_.GetExtendedErrorInfo(text.data(), kTextSize);
    return text.data();
  }
  std::string GetErrorString(DaqStatus code) override {
    std::vector<char> text(kTextSize, '\0');
    api_.GetErrorString(code, text.data(), kTextSize);
    return text.data();
  }

 private:
  // Declared first so it is released last, after the bridges and tables that its threads may still
  // reach.
  platform::SharedLibrary library_;
  Api api_;
  DaqVersion version_;
  // Guards tasks_, bridges_ and retired_. No library call is made while it is held, so a callback
  // that creates or clears a task cannot deadlock on it.
  std::mutex mutex_;
  // Tasks created and not yet cleared; the destructor clears whatever remains.
  std::set<TaskHandle> tasks_;
  // Callback bridges of live tasks, keyed by handle.
  std::map<TaskHandle, TaskBridges> bridges_;
  // Bridges of cleared tasks, kept until the next CreateTask that runs outside a callback.
  std::vector<TaskBridges> retired_;
};

}  // namespace

std::string VendorLibraryPath() {
  // An empty variable counts as unset.
  if (const char* path = std::getenv("KELVORA_DAQMX_LIBRARY"); path && *path) return path;
  return "libnidaqmx.so";
}

std::unique_ptr<DaqBackend> LoadVendorBackend(std::string& whyNot) {
  const std::string path = VendorLibraryPath();
  platform::SharedLibrary library;
  std::string reason;
  // Each failure writes a whole sentence naming the library path into whyNot and returns null.
  if (!library.Open(path, reason)) {
    whyNot = "The data-acquisition library " + path + " could not be loaded: " + reason;
    return nullptr;
  }
  Api api;
  if (const std::string missing = Resolve(library, api); !missing.empty()) {
    whyNot = "The data-acquisition library " + path + " lacks the function " + missing;
    return nullptr;
  }
  std::uint32_t major = 0, minor = 0, update = 0;
  // Stops at the first getter that fails, so the later numbers stay 0.
  if (api.GetMajorVersion(&major) < 0 || api.GetMinorVersion(&minor) < 0 || api.GetUpdateVersion(&update) < 0) {
    whyNot = "The data-acquisition library " + path + " does not report its version";
    return nullptr;
  }
  // Only the major number is compared. A library reporting 8.9.0 is refused with "version 8.9.0;
  // version 9 or later is needed", while 9.0.0 passes.
  if (major < kOldestMajorVersion) {
    whyNot = platform::FormatC("The data-acquisition library %s is version %u.%u.%u; version %u or later is needed",
                               path.c_str(), major, minor, update, kOldestMajorVersion);
    return nullptr;
  }
  // Success clears whyNot, so a reason from an earlier attempt is not left behind.
  whyNot.clear();
  const DaqVersion version{static_cast<int>(major), static_cast<int>(minor), static_cast<int>(update)};
  // The library handle moves into the back end and stays loaded for its lifetime; the function
  // table is copied.
  return std::make_unique<VendorBackend>(std::move(library), api, version);
}

}  // namespace kelvora::daq
