#pragma once
// The task bookkeeping of the back ends that make their samples themselves (simulated
// and replay): task handles, channels and their settings, the sample clock, the
// callbacks, and one pacing thread per timed input task. That thread counts samples as
// acquired at the task's rate on the run's clock and fires the every-N-samples callback
// for each block, so a dry run at many times real time gets its blocks as much faster.
// Samples are made when they are read: a derived back end supplies one InputSignal per
// input channel, the digital-input word and what becomes of an output value.
// In lock step (dry runs on a virtual clock) there is no pacing thread: the thread that
// moves the clock fires the due blocks' callbacks itself (ServeDueEvents).
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "daq/DaqBackend.h"
#include "daq/InputSignal.h"
#include "platform/Clock.h"

namespace kelvora::daq {

enum class ChannelKind { Voltage, Thermocouple, AnalogOutput, DigitalInput };

// A channel as the task created it.
struct ChannelInfo {
  ChannelKind kind = ChannelKind::Voltage;
  std::string name;      // "SimDAQ1/ai3"
  int device = 0;        // index in the back end's device list
  int number = 0;        // 3 of "ai3"
  int position = 0;      // order of creation in its task, from 0
  double min = 0.0, max = 0.0;
  std::int32_t thermocoupleType = 0;
};

class PacedBackend : public DaqBackend {
 public:
  // Inputs, outputs and ports of every device.
  static constexpr int kAnalogInputs = 16;
  static constexpr int kAnalogOutputs = 2;
  static constexpr int kPorts = 1;
  // Real time after which the pacing thread looks at the clock again: it bounds how
  // long a stop waits, and how late a block comes on a clock that runs ahead of real time.
  static constexpr std::chrono::milliseconds kPaceSlice{5};

  // Null clock: the steady clock.
  explicit PacedBackend(platform::Clock* clock, bool lockStep = false);
  // Stops every task (the pacing threads are joined).
  ~PacedBackend() override;
  PacedBackend(const PacedBackend&) = delete;
  PacedBackend& operator=(const PacedBackend&) = delete;

  DaqStatus GetSysDevNames(std::string& names) final;
  DaqStatus ResetDevice(const std::string& device) final;

  DaqStatus CreateTask(TaskHandle& task) final;
  DaqStatus StartTask(TaskHandle task) final;
  DaqStatus StopTask(TaskHandle task) final;
  DaqStatus ClearTask(TaskHandle task) final;
  DaqStatus WaitUntilTaskDone(TaskHandle task, double timeoutSeconds) final;
  DaqStatus IsTaskDone(TaskHandle task, bool& done) final;

  DaqStatus CreateAIVoltageChan(TaskHandle task, const std::string& channel, std::int32_t terminalConfig, double min,
                                double max, std::int32_t units) final;
  DaqStatus SetAICoupling(TaskHandle task, const std::string& channel, std::int32_t coupling) final;
  DaqStatus SetAIExcitSrc(TaskHandle task, const std::string& channel, std::int32_t source) final;
  DaqStatus SetAIExcitVoltageOrCurrent(TaskHandle task, const std::string& channel, std::int32_t kind) final;
  DaqStatus SetAIExcitVal(TaskHandle task, const std::string& channel, double value) final;
  DaqStatus GetAICoupling(TaskHandle task, const std::string& channel, std::int32_t& coupling) final;
  DaqStatus GetAIExcitSrc(TaskHandle task, const std::string& channel, std::int32_t& source) final;

  DaqStatus CreateAIThrmcplChan(TaskHandle task, const std::string& channel, double min, double max, std::int32_t units,
                                std::int32_t thermocoupleType, std::int32_t cjcSource, double cjcValue) final;
  DaqStatus SetAIAutoZeroMode(TaskHandle task, const std::string& channel, std::int32_t mode) final;
  DaqStatus SetAIADCTimingMode(TaskHandle task, const std::string& channel, std::int32_t mode) final;
  DaqStatus GetColdJunctionTemperature(TaskHandle task, const std::string& channel, double& celsius) final;

  DaqStatus CreateAOVoltageChan(TaskHandle task, const std::string& channel, double min, double max,
                                std::int32_t units) final;
  DaqStatus CreateDIChan(TaskHandle task, const std::string& lines, std::int32_t lineGrouping) final;

  DaqStatus CfgSampClkTiming(TaskHandle task, const std::string& source, double rate, std::int32_t activeEdge,
                             std::int32_t sampleMode, std::uint64_t samplesPerChannel) final;
  DaqStatus GetSampClkRate(TaskHandle task, double& rate) final;
  DaqStatus GetSampClkSrc(TaskHandle task, std::string& source) final;
  DaqStatus GetSampClkTimebaseDiv(TaskHandle task, std::uint32_t& divisor) final;
  DaqStatus GetSampTimingType(TaskHandle task, std::int32_t& type) final;

  DaqStatus RegisterEveryNSamplesEvent(TaskHandle task, std::int32_t eventType, std::uint32_t samples,
                                       SamplesCallback callback) final;
  DaqStatus RegisterDoneEvent(TaskHandle task, DoneCallback callback) final;

  DaqStatus ReadAnalogF64(TaskHandle task, std::int32_t samplesPerChannel, double timeoutSeconds,
                          std::int32_t fillMode, double* data, std::uint32_t arraySize, std::int32_t& read) final;
  DaqStatus ReadDigitalU32(TaskHandle task, std::int32_t samplesPerChannel, double timeoutSeconds,
                           std::int32_t fillMode, std::uint32_t* data, std::uint32_t arraySize,
                           std::int32_t& read) final;
  DaqStatus WriteAnalogF64(TaskHandle task, std::int32_t samplesPerChannel, bool autoStart, double timeoutSeconds,
                           std::int32_t dataLayout, const double* data, std::int32_t& written) final;

  std::string GetExtendedErrorInfo() final;
  std::string GetErrorString(DaqStatus code) final;

  bool InLockStep() const final { return lockStep_; }
  void ServeDueEvents() final;
  DaqStatus ReadFromNewest(TaskHandle task, std::uint64_t samplesPerChannel) final;

  // Which channels a property call applies to (all inputs, or one kind), and whether it
  // changes the property (refused while the task runs).
  struct Access {
    ChannelKind kind;
    bool inputs;
    bool change;
  };

 protected:
  // The devices offered, in order (device names compare without case).
  virtual std::vector<std::string> Devices() const = 0;
  // The samples of a new input channel (voltage or thermocouple); never null.
  virtual std::unique_ptr<InputSignal> MakeInputSignal(const ChannelInfo& channel) = 0;
  // The word a digital-input port reads now.
  virtual std::uint32_t DigitalWord(const ChannelInfo& port) = 0;
  // A value written to an analog output.
  virtual void OutputWritten(const ChannelInfo& channel, double volts) = 0;
  // The cold-junction temperature a thermocouple channel measures now (°C).
  virtual double ColdJunctionCelsius(const ChannelInfo& channel) = 0;

  platform::Clock& clock() { return *clock_; }

 private:
  struct Channel;
  struct Task;

  std::shared_ptr<Task> Find(TaskHandle handle);
  DaqStatus AddChannel(TaskHandle task, ChannelInfo info);
  DaqStatus ParseChannel(const std::string& name, ChannelKind kind, ChannelInfo& info) const;
  // Runs `work` on the task with its lock held; `call` names the call in an error.
  template <typename Work>
  DaqStatus WithTask(TaskHandle task, const char* call, Work work);
  // Runs `read` on a task that has a sample clock.
  template <typename Read>
  DaqStatus WithSampleClock(TaskHandle task, const char* call, Read read);
  // Runs `change` on the named channel when `access` allows it.
  template <typename Change>
  DaqStatus WithChannel(TaskHandle task, const std::string& channel, Access access, const char* property,
                        Change change);
  template <typename T>
  DaqStatus SetProperty(TaskHandle task, const std::string& channel, Access access, const char* property,
                        T Channel::*field, T value, bool valid);
  template <typename T>
  DaqStatus GetProperty(TaskHandle task, const std::string& channel, Access access, const char* property,
                        T Channel::*field, T& value);
  DaqStatus Stop(const std::shared_ptr<Task>& task);
  void Pace(const std::shared_ptr<Task>& task, std::uint64_t generation);
  // Fires the callbacks of the blocks acquired by `now` and not fired yet (the task's
  // lock held, released around each callback); false when none was due.
  bool FireDueBlocks(Task& task, std::unique_lock<std::mutex>& lock, std::uint64_t generation,
                     platform::Clock::Duration now);

  platform::RealClock realClock_;
  platform::Clock* clock_;
  const bool lockStep_;
  std::mutex mutex_;   // guards the task table
  std::map<TaskHandle, std::shared_ptr<Task>> tasks_;
  TaskHandle nextHandle_ = 1;
};

}  // namespace kelvora::daq
