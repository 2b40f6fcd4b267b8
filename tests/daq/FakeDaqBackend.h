#pragma once
// A scripted acquisition back end: records every call with its arguments, fails a
// named call with a given code on request, serves recognisable samples and fires a
// task's callbacks when the test says so (on the test's own thread).
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "daq/DaqBackend.h"

namespace kelvora::daq::test {

// The calls made so far, as "Name t<task> args..." lines; it outlives the back end, so a
// test can look at what the measurement object did while shutting down.
class CallJournal {
 public:
  void Add(std::string call);
  std::vector<std::string> All() const;
  // Every call except the queries (Get..., IsTaskDone), which the status report makes.
  std::vector<std::string> Actions() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

class FakeDaqBackend final : public DaqBackend {
 public:
  // Channel c, sample j of a voltage channel reads VoltageSample(c, j); of a
  // thermocouple channel TemperatureSample(c, j).
  static double VoltageSample(int channel, int sample) { return 100.0 * channel + sample; }
  static double TemperatureSample(int channel, int sample) { return 20.0 + channel + 0.5 * sample; }
  static constexpr DaqVersion kVersion{21, 3, 0};

  explicit FakeDaqBackend(std::string devices);

  std::shared_ptr<CallJournal> journal() const { return journal_; }
  // The next `times` calls named `call` return `code` (after being recorded).
  void FailCall(const std::string& call, DaqStatus code, int times = 1);
  // The live task with this channel, or 0.
  TaskHandle TaskWithChannel(const std::string& channel) const;
  // Runs the task's every-N-samples or done callback here and now.
  void FireSamples(TaskHandle task);
  void FireDone(TaskHandle task, DaqStatus status);
  // The next analog read waits inside the back end until ReleaseRead.
  void HoldNextRead();
  void WaitUntilReadHeld();
  void ReleaseRead();
  void SetDigitalWord(std::uint32_t word);

  std::string Name() const override { return "fake"; }
  DaqVersion Version() const override { return kVersion; }
  DaqStatus GetSysDevNames(std::string& names) override;
  DaqStatus ResetDevice(const std::string& device) override;
  DaqStatus CreateTask(TaskHandle& task) override;
  DaqStatus StartTask(TaskHandle task) override;
  DaqStatus StopTask(TaskHandle task) override;
  DaqStatus ClearTask(TaskHandle task) override;
  DaqStatus WaitUntilTaskDone(TaskHandle task, double timeoutSeconds) override;
  DaqStatus IsTaskDone(TaskHandle task, bool& done) override;
  DaqStatus CreateAIVoltageChan(TaskHandle task, const std::string& channel, std::int32_t terminalConfig, double min,
                                double max, std::int32_t units) override;
  DaqStatus SetAICoupling(TaskHandle task, const std::string& channel, std::int32_t coupling) override;
  DaqStatus SetAIExcitSrc(TaskHandle task, const std::string& channel, std::int32_t source) override;
  DaqStatus SetAIExcitVoltageOrCurrent(TaskHandle task, const std::string& channel, std::int32_t kind) override;
  DaqStatus SetAIExcitVal(TaskHandle task, const std::string& channel, double value) override;
  DaqStatus GetAICoupling(TaskHandle task, const std::string& channel, std::int32_t& coupling) override;
  DaqStatus GetAIExcitSrc(TaskHandle task, const std::string& channel, std::int32_t& source) override;
  DaqStatus CreateAIThrmcplChan(TaskHandle task, const std::string& channel, double min, double max,
                                std::int32_t units, std::int32_t thermocoupleType, std::int32_t cjcSource,
                                double cjcValue) override;
  DaqStatus SetAIAutoZeroMode(TaskHandle task, const std::string& channel, std::int32_t mode) override;
  DaqStatus SetAIADCTimingMode(TaskHandle task, const std::string& channel, std::int32_t mode) override;
  DaqStatus GetColdJunctionTemperature(TaskHandle task, const std::string& channel, double& celsius) override;
  DaqStatus CreateAOVoltageChan(TaskHandle task, const std::string& channel, double min, double max,
                                std::int32_t units) override;
  DaqStatus CreateDIChan(TaskHandle task, const std::string& lines, std::int32_t lineGrouping) override;
  DaqStatus CfgSampClkTiming(TaskHandle task, const std::string& source, double rate, std::int32_t activeEdge,
                             std::int32_t sampleMode, std::uint64_t samplesPerChannel) override;
  DaqStatus GetSampClkRate(TaskHandle task, double& rate) override;
  DaqStatus GetSampClkSrc(TaskHandle task, std::string& source) override;
  DaqStatus GetSampClkTimebaseDiv(TaskHandle task, std::uint32_t& divisor) override;
  DaqStatus GetSampTimingType(TaskHandle task, std::int32_t& type) override;
  DaqStatus RegisterEveryNSamplesEvent(TaskHandle task, std::int32_t eventType, std::uint32_t samples,
                                       SamplesCallback callback) override;
  DaqStatus RegisterDoneEvent(TaskHandle task, DoneCallback callback) override;
  DaqStatus ReadAnalogF64(TaskHandle task, std::int32_t samplesPerChannel, double timeoutSeconds,
                          std::int32_t fillMode, double* data, std::uint32_t arraySize, std::int32_t& read) override;
  DaqStatus ReadDigitalU32(TaskHandle task, std::int32_t samplesPerChannel, double timeoutSeconds,
                           std::int32_t fillMode, std::uint32_t* data, std::uint32_t arraySize,
                           std::int32_t& read) override;
  DaqStatus WriteAnalogF64(TaskHandle task, std::int32_t samplesPerChannel, bool autoStart, double timeoutSeconds,
                           std::int32_t dataLayout, const double* data, std::int32_t& written) override;
  std::string GetExtendedErrorInfo() override;
  std::string GetErrorString(DaqStatus code) override;

 private:
  struct Task {
    std::vector<std::string> channels;
    bool thermocouple = false;
    double rate = 0.0;
    std::string source;
    std::map<std::string, std::int32_t> coupling, excitation;
    SamplesCallback samples;
    DoneCallback done;
  };
  // Records the call and returns the scripted failure for it, if any.
  DaqStatus Record(const std::string& name, const std::string& arguments);
  Task* Find(TaskHandle task);

  std::shared_ptr<CallJournal> journal_ = std::make_shared<CallJournal>();
  std::string devices_;
  mutable std::mutex mutex_;
  std::condition_variable readHeld_;
  std::map<TaskHandle, Task> tasks_;
  std::map<std::string, std::pair<DaqStatus, int>> failures_;
  TaskHandle nextTask_ = 1;
  DaqStatus lastError_ = 0;
  std::string lastErrorCall_;
  std::uint32_t digitalWord_ = 0;
  bool holdRead_ = false, readIsHeld_ = false;
};

}  // namespace kelvora::daq::test
