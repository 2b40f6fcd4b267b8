/*
 * A scripted DaqBackend whose tasks live in a map keyed by a handle counting up from 1, each
 * holding a kind, an input count, a rate, a running flag and its every-N-samples callback.
 * Creating a channel sets the task's kind and, for analog inputs, counts it. StartTask and
 * StopTask only flip the running flag. A registered callback runs only when the test calls
 * Deliver, and then on the test's thread. Reads fill from the vibration and temperature functions,
 * and the status atomics are loaded on each call, so a nonzero value fails every matching call
 * until it is set back to 0.
 */
#pragma once
// An acquisition back end serving signals the test chooses (a function of channel and
// sample), for the I/O update's tests: it delivers a block only when the test says so
// (the every-N-samples callback runs on the test's thread), and reads, digital words and
// output writes fail with a chosen code for as long as the test keeps it set.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "daq/DaqBackend.h"

namespace kelvora::daq::test {

class SignalDaqBackend final : public DaqBackend {
 public:
  enum class Kind { None, Vibration, Temperature, Output, Digital };

  explicit SignalDaqBackend(std::string devices = "Dev1, Dev2") : devices_(std::move(devices)) {}

  // --- what the test scripts ---
  // Vibration sample i of channel c; temperature of channel c (°C).
  std::function<double(int channel, int sample)> vibration = [](int, int i) { return i % 2 ? 0.1 : -0.1; };
  std::function<double(int channel)> temperature = [](int c) { return 20.0 + c; };
  // Only vibration tasks fail with vibrationReadStatus; temperature reads always succeed.
  std::atomic<DaqStatus> vibrationReadStatus{0};
  std::atomic<DaqStatus> digitalStatus{0};
  std::atomic<DaqStatus> writeStatus{0};
  std::atomic<std::uint32_t> digitalWord{0};
  // Appended under mutex_ in WriteAnalogF64, so read it only when no write is in progress.
  std::vector<double> written;   // every volt value written

  // Runs the every-N-samples callback of the running task of `kind`; false without one.
  bool Deliver(Kind kind) {
    // The callback is copied out under the lock and run after it is released, because it may call
    // ReadAnalogF64 or other methods that lock the same non-recursive mutex. When several running
    // tasks match, the one with the highest handle wins, since the map iterates in order.
    SamplesCallback callback;
    {
      std::lock_guard lock(mutex_);
      for (auto& [handle, task] : tasks_) {
        if (task.kind == kind && task.running && task.callback) callback = task.callback;
      }
    }
    if (!callback) return false;
    callback();
    return true;
  }
  bool Running(Kind kind) {
    std::lock_guard lock(mutex_);
    for (auto& [handle, task] : tasks_) {
      if (task.kind == kind && task.running) return true;
    }
    return false;
  }

  // --- DaqBackend ---
  std::string Name() const override { return "fake"; }
  DaqVersion Version() const override { return {1, 2, 3}; }
  DaqStatus GetSysDevNames(std::string& names) override {
    names = devices_;
    return 0;
  }
  DaqStatus ResetDevice(const std::string&) override { return 0; }
  DaqStatus CreateTask(TaskHandle& task) override {
    std::lock_guard lock(mutex_);
    task = ++next_;
    // next_ is pre-incremented from 0, so the first handle is 1 and a zero handle never names a
    // task.
    tasks_[task] = {};
    return 0;
  }
  DaqStatus StartTask(TaskHandle task) override { return Set(task, [](Task& t) { t.running = true; }); }
  DaqStatus StopTask(TaskHandle task) override { return Set(task, [](Task& t) { t.running = false; }); }
  // Unlike the methods that go through Set, clearing an unknown handle still returns 0.
  DaqStatus ClearTask(TaskHandle task) override {
    std::lock_guard lock(mutex_);
    tasks_.erase(task);
    return 0;
  }
  DaqStatus WaitUntilTaskDone(TaskHandle, double) override { return 0; }
  DaqStatus IsTaskDone(TaskHandle task, bool& done) override {
    std::lock_guard lock(mutex_);
    // A cleared or unknown task counts as done.
    done = !tasks_.count(task) || !tasks_[task].running;
    return 0;
  }
  DaqStatus CreateAIVoltageChan(TaskHandle task, const std::string&, std::int32_t, double, double,
                                std::int32_t) override {
    // The comma operator does both steps: the kind becomes Vibration and each voltage channel adds
    // one to the count.
    return Set(task, [](Task& t) { t.kind = Kind::Vibration, ++t.channels; });
  }
  DaqStatus SetAICoupling(TaskHandle, const std::string&, std::int32_t) override { return 0; }
  DaqStatus SetAIExcitSrc(TaskHandle, const std::string&, std::int32_t) override { return 0; }
  DaqStatus SetAIExcitVoltageOrCurrent(TaskHandle, const std::string&, std::int32_t) override { return 0; }
  DaqStatus SetAIExcitVal(TaskHandle, const std::string&, double) override { return 0; }
  DaqStatus GetAICoupling(TaskHandle, const std::string&, std::int32_t& coupling) override {
    coupling = daqmx::kDC;
    return 0;
  }
  DaqStatus GetAIExcitSrc(TaskHandle, const std::string&, std::int32_t& source) override {
    source = daqmx::kNone;
    return 0;
  }
  DaqStatus CreateAIThrmcplChan(TaskHandle task, const std::string&, double, double, std::int32_t, std::int32_t,
                                std::int32_t, double) override {
    return Set(task, [](Task& t) { t.kind = Kind::Temperature, ++t.channels; });
  }
  DaqStatus SetAIAutoZeroMode(TaskHandle, const std::string&, std::int32_t) override { return 0; }
  DaqStatus SetAIADCTimingMode(TaskHandle, const std::string&, std::int32_t) override { return 0; }
  DaqStatus GetColdJunctionTemperature(TaskHandle, const std::string&, double& celsius) override {
    celsius = 22.0;
    return 0;
  }
  DaqStatus CreateAOVoltageChan(TaskHandle task, const std::string&, double, double, std::int32_t) override {
    // Output and digital channels add no count, so ReadAnalogF64 on such a task writes nothing.
    return Set(task, [](Task& t) { t.kind = Kind::Output; });
  }
  DaqStatus CreateDIChan(TaskHandle task, const std::string&, std::int32_t) override {
    return Set(task, [](Task& t) { t.kind = Kind::Digital; });
  }
  DaqStatus CfgSampClkTiming(TaskHandle task, const std::string&, double rate, std::int32_t, std::int32_t,
                             std::uint64_t) override {
    // Only the rate is kept; the clock getters below return fixed values whatever was configured.
    return Set(task, [rate](Task& t) { t.rate = rate; });
  }
  DaqStatus GetSampClkRate(TaskHandle task, double& rate) override {
    std::lock_guard lock(mutex_);
    rate = tasks_.count(task) ? tasks_[task].rate : 0.0;
    return 0;
  }
  DaqStatus GetSampClkSrc(TaskHandle, std::string& source) override {
    source = "OnboardClock";
    return 0;
  }
  DaqStatus GetSampClkTimebaseDiv(TaskHandle, std::uint32_t& divisor) override {
    divisor = 1;
    return 0;
  }
  DaqStatus GetSampTimingType(TaskHandle, std::int32_t& type) override {
    type = daqmx::kSampleClock;
    return 0;
  }
  DaqStatus RegisterEveryNSamplesEvent(TaskHandle task, std::int32_t, std::uint32_t,
                                       SamplesCallback callback) override {
    // Capturing by reference is enough because Set runs the change before it returns.
    return Set(task, [&callback](Task& t) { t.callback = std::move(callback); });
  }
  DaqStatus RegisterDoneEvent(TaskHandle, DoneCallback) override { return 0; }
  DaqStatus ReadAnalogF64(TaskHandle task, std::int32_t samplesPerChannel, double, std::int32_t, double* data,
                          std::uint32_t arraySize, std::int32_t& read) override {
    Kind kind;
    int channels;
    {
      std::lock_guard lock(mutex_);
      // An unknown handle gives kind None and zero channels: nothing is written, yet the call
      // returns 0 with read set to the full count.
      kind = tasks_.count(task) ? tasks_[task].kind : Kind::None;
      channels = tasks_.count(task) ? tasks_[task].channels : 0;
    }
    read = 0;
    // read stays 0 when the scripted failure is returned.
    if (kind == Kind::Vibration && vibrationReadStatus.load() != 0) return vibrationReadStatus.load();
    for (int c = 0; c < channels; ++c) {
      for (int i = 0; i < samplesPerChannel; ++i) {
        // Grouped by channel: channel c's samples run from c × samplesPerChannel, so with 4 per
        // channel, channel 1 sample 2 lands at index 6. Indices at or past arraySize are skipped,
        // while read still reports samplesPerChannel.
        const auto at = static_cast<std::uint32_t>(c * samplesPerChannel + i);
        // i restarts at 0 on every read, so with the default function each block holds the same
        // alternating ±0.1 V.
        if (at < arraySize) data[at] = kind == Kind::Vibration ? vibration(c, i) : temperature(c);
      }
    }
    read = samplesPerChannel;
    return 0;
  }
  DaqStatus ReadDigitalU32(TaskHandle, std::int32_t, double, std::int32_t, std::uint32_t* data, std::uint32_t,
                           std::int32_t& read) override {
    // On failure read is 0 and *data is left as it was; the failing status is returned.
    read = digitalStatus.load() == 0 ? 1 : 0;
    if (read) *data = digitalWord.load();
    return digitalStatus.load();
  }
  DaqStatus WriteAnalogF64(TaskHandle, std::int32_t, bool, double, std::int32_t, const double* data,
                           std::int32_t& wrote) override {
    // Only the first value is recorded, one per call, whatever the sample count.
    wrote = writeStatus.load() == 0 ? 1 : 0;
    if (wrote) {
      std::lock_guard lock(mutex_);
      written.push_back(*data);
    }
    return writeStatus.load();
  }
  std::string GetExtendedErrorInfo() override { return "fake extended error"; }
  std::string GetErrorString(DaqStatus code) override { return "fake error " + std::to_string(code); }

 private:
  struct Task {
    Kind kind = Kind::None;
    int channels = 0;
    bool running = false;
    double rate = 0.0;
    SamplesCallback callback;
  };
  template <typename Change>
  DaqStatus Set(TaskHandle task, Change change) {
    std::lock_guard lock(mutex_);
    auto it = tasks_.find(task);
    if (it == tasks_.end()) return -200088;   // the library's "task not valid"
    change(it->second);
    return 0;
  }

  // Returned word for word by GetSysDevNames.
  std::string devices_;
  std::mutex mutex_;
  std::map<TaskHandle, Task> tasks_;
  TaskHandle next_ = 0;
};

}  // namespace kelvora::daq::test
