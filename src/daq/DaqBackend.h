#pragma once
// The calls the measurement object makes to the data-acquisition library, shaped like
// the vendor's C interface so that its back end is a thin adapter: every call returns
// the library's status (0 success, negative error, positive warning), tasks are plain
// handles (0: none), arrays are filled grouped by channel. Three back ends implement
// it: a simulated device, a replay of a recorded sound file, and the vendor library
// loaded at run time.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvora::daq {

using DaqStatus = std::int32_t;
using TaskHandle = std::uint64_t;

// The library's constants that the measurement object uses.
namespace daqmx {
inline constexpr DaqStatus kSuccess = 0;
inline constexpr DaqStatus kSamplesNoLongerAvailable = -200279;
inline constexpr std::int32_t kPseudoDiff = 12529;
inline constexpr std::int32_t kVolts = 10348;
inline constexpr std::int32_t kDegC = 10143;
inline constexpr std::int32_t kAC = 10045;
inline constexpr std::int32_t kDC = 10050;
inline constexpr std::int32_t kGND = 10066;
inline constexpr std::int32_t kInternal = 10200;    // excitation source
inline constexpr std::int32_t kExternal = 10167;
inline constexpr std::int32_t kNone = 10230;
inline constexpr std::int32_t kCurrent = 10134;     // excitation kind
inline constexpr std::int32_t kBuiltIn = 10200;     // cold-junction source
inline constexpr std::int32_t kRising = 10280;
inline constexpr std::int32_t kContSamps = 10123;
inline constexpr std::int32_t kEverySample = 10164;       // auto-zero mode
inline constexpr std::int32_t kHighResolution = 10195;    // ADC timing mode
inline constexpr std::int32_t kGroupByChannel = 0;
inline constexpr std::int32_t kChanForAllLines = 1;
inline constexpr std::int32_t kAcquiredIntoBuffer = 1;
inline constexpr std::int32_t kSampleClock = 10388;       // sample timing type
// Thermocouple types.
inline constexpr std::int32_t kTypeB = 10047, kTypeE = 10055, kTypeJ = 10072, kTypeK = 10073,
                              kTypeN = 10077, kTypeR = 10082, kTypeS = 10085, kTypeT = 10086;
}  // namespace daqmx

struct DaqVersion {
  int major = 0, minor = 0, update = 0;
};

class DaqBackend {
 public:
  // Every-N-samples callback (acquired into buffer); runs on the back end's thread.
  using SamplesCallback = std::function<void()>;
  // Done callback with the task's final status; runs on the back end's thread.
  using DoneCallback = std::function<void(DaqStatus status)>;

  virtual ~DaqBackend() = default;

  // "simulated", "replay" or "daqmx".
  virtual std::string Name() const = 0;
  virtual DaqVersion Version() const = 0;
  // The device names, separated by ", " (empty: none).
  virtual DaqStatus GetSysDevNames(std::string& names) = 0;
  virtual DaqStatus ResetDevice(const std::string& device) = 0;

  virtual DaqStatus CreateTask(TaskHandle& task) = 0;
  virtual DaqStatus StartTask(TaskHandle task) = 0;
  virtual DaqStatus StopTask(TaskHandle task) = 0;
  virtual DaqStatus ClearTask(TaskHandle task) = 0;
  virtual DaqStatus WaitUntilTaskDone(TaskHandle task, double timeoutSeconds) = 0;
  virtual DaqStatus IsTaskDone(TaskHandle task, bool& done) = 0;

  virtual DaqStatus CreateAIVoltageChan(TaskHandle task, const std::string& channel, std::int32_t terminalConfig,
                                        double min, double max, std::int32_t units) = 0;
  virtual DaqStatus SetAICoupling(TaskHandle task, const std::string& channel, std::int32_t coupling) = 0;
  virtual DaqStatus SetAIExcitSrc(TaskHandle task, const std::string& channel, std::int32_t source) = 0;
  virtual DaqStatus SetAIExcitVoltageOrCurrent(TaskHandle task, const std::string& channel, std::int32_t kind) = 0;
  virtual DaqStatus SetAIExcitVal(TaskHandle task, const std::string& channel, double value) = 0;
  virtual DaqStatus GetAICoupling(TaskHandle task, const std::string& channel, std::int32_t& coupling) = 0;
  virtual DaqStatus GetAIExcitSrc(TaskHandle task, const std::string& channel, std::int32_t& source) = 0;

  virtual DaqStatus CreateAIThrmcplChan(TaskHandle task, const std::string& channel, double min, double max,
                                        std::int32_t units, std::int32_t thermocoupleType, std::int32_t cjcSource,
                                        double cjcValue) = 0;
  virtual DaqStatus SetAIAutoZeroMode(TaskHandle task, const std::string& channel, std::int32_t mode) = 0;
  virtual DaqStatus SetAIADCTimingMode(TaskHandle task, const std::string& channel, std::int32_t mode) = 0;
  // The cold-junction temperature (°C) the device measures for a thermocouple channel.
  virtual DaqStatus GetColdJunctionTemperature(TaskHandle task, const std::string& channel, double& celsius) = 0;

  virtual DaqStatus CreateAOVoltageChan(TaskHandle task, const std::string& channel, double min, double max,
                                        std::int32_t units) = 0;
  virtual DaqStatus CreateDIChan(TaskHandle task, const std::string& lines, std::int32_t lineGrouping) = 0;

  // An empty source is the default clock.
  virtual DaqStatus CfgSampClkTiming(TaskHandle task, const std::string& source, double rate, std::int32_t activeEdge,
                                     std::int32_t sampleMode, std::uint64_t samplesPerChannel) = 0;
  virtual DaqStatus GetSampClkRate(TaskHandle task, double& rate) = 0;
  virtual DaqStatus GetSampClkSrc(TaskHandle task, std::string& source) = 0;
  virtual DaqStatus GetSampClkTimebaseDiv(TaskHandle task, std::uint32_t& divisor) = 0;
  virtual DaqStatus GetSampTimingType(TaskHandle task, std::int32_t& type) = 0;

  virtual DaqStatus RegisterEveryNSamplesEvent(TaskHandle task, std::int32_t eventType, std::uint32_t samples,
                                               SamplesCallback callback) = 0;
  virtual DaqStatus RegisterDoneEvent(TaskHandle task, DoneCallback callback) = 0;

  // Reads up to `samplesPerChannel` samples of every channel into `data` (room for
  // `arraySize` values), grouped by channel; `read` is the samples per channel read.
  virtual DaqStatus ReadAnalogF64(TaskHandle task, std::int32_t samplesPerChannel, double timeoutSeconds,
                                  std::int32_t fillMode, double* data, std::uint32_t arraySize, std::int32_t& read) = 0;
  virtual DaqStatus ReadDigitalU32(TaskHandle task, std::int32_t samplesPerChannel, double timeoutSeconds,
                                   std::int32_t fillMode, std::uint32_t* data, std::uint32_t arraySize,
                                   std::int32_t& read) = 0;
  virtual DaqStatus WriteAnalogF64(TaskHandle task, std::int32_t samplesPerChannel, bool autoStart,
                                   double timeoutSeconds, std::int32_t dataLayout, const double* data,
                                   std::int32_t& written) = 0;

  // The text of the last error on this thread, with its details.
  virtual std::string GetExtendedErrorInfo() = 0;
  virtual std::string GetErrorString(DaqStatus code) = 0;

  // Lock step, for dry runs on a virtual clock. A back end that makes its samples itself
  // can be made to run without threads of its own: ServeDueEvents then fires, on the
  // calling thread, the every-N-samples callbacks of every block acquired by the clock's
  // present time, so blocks arrive exactly at the run's time whatever the speed.
  virtual bool InLockStep() const { return false; }
  virtual void ServeDueEvents() {}
  // The next read of `task` starts `samplesPerChannel` before the newest sample acquired;
  // the samples before are passed over and, on a back end that makes them, never made
  // (the vendor's read position relative to the most recent sample). A back end without
  // lock step keeps its read position.
  virtual DaqStatus ReadFromNewest(TaskHandle /*task*/, std::uint64_t /*samplesPerChannel*/) {
    return daqmx::kSuccess;
  }
};

}  // namespace kelvora::daq
