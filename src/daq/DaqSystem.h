#pragma once
// The measurement device: up to 16 accelerometer inputs on up to four devices, 16
// thermocouples on one device, one analog output and one digital input port, driven
// through a DaqBackend. Four tasks, a configuration worker that (re)configures them
// and retries until it succeeds, and two buffers filled by the back end's callbacks;
// the user-interface thread collects the newest vibration block and temperatures,
// drives the output and reads the inputs. Errors and events go to a text log.
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "daq/DaqBackend.h"

namespace kelvora::daq {

inline constexpr int kVibrationChannels = 16;
inline constexpr int kTemperatureChannels = 16;
inline constexpr int kVibrationDevices = 4;

// A thermocouple type chosen by its set-up index (5 and any unknown index: type T).
struct ThermocoupleType {
  std::int32_t value = daqmx::kTypeT;
  double min = -200.0, max = 400.0;
};
ThermocoupleType ThermocoupleTypeForIndex(int index);

// Samples per channel of the library's buffer for the vibration task: room for at
// least 100000 samples (10000 at rates up to 10000/s), rounded up to whole blocks.
std::uint64_t VibrationBufferSamples(double rate, int blockSize);

// The counters and last errors of one acquisition task, for the report and the bars.
struct TaskCounters {
  int received = 0, missed = 0, read = 0;
  bool running = false;
};

class DaqSystem {
 public:
  static constexpr double kDefaultVibrationRate = 51200.0;
  static constexpr int kDefaultVibrationBlock = 65536;

  // Starts the configuration worker; nothing is configured until RequestConfigure.
  DaqSystem(std::unique_ptr<DaqBackend> backend, std::string logPath, bool loggingEnabled = true);
  // Stops the worker, which stops and clears every task.
  ~DaqSystem();
  DaqSystem(const DaqSystem&) = delete;
  DaqSystem& operator=(const DaqSystem&) = delete;

  // Set-up (user-interface thread). The device setters return false, changing
  // nothing, for a name the back end does not list (empty: unused, always accepted).
  bool SetVibrationDevice(int index, const std::string& name);
  bool SetTemperatureDevice(const std::string& name);
  bool SetDigitalDevice(const std::string& name);
  bool SetOutputDevice(const std::string& name);
  void SetIepe(int channel, bool on);
  void SetThermocoupleType(int index);
  // Taken at the next configuration; a rate or block size that is not positive is ignored.
  void SetVibrationRequest(double rate, int blockSize);
  void SetLogging(bool on);
  void SetLogPath(std::string path);
  // The worker stops and configures every task again.
  void RequestConfigure();
  // Lock step (a back end that makes its samples on a virtual clock, DaqBackend::
  // InLockStep): there is no worker. The thread that moves the clock calls this before
  // each tick: it configures what was asked for and takes the blocks due by `now` (the
  // clock's monotonic time); each block is made when a reader takes it. Otherwise nothing.
  void Serve(std::chrono::milliseconds now);
  bool inLockStep() const;

  // Readers (user-interface thread). 1: data copied; 0: nothing new (or no task, or the
  // lock was not had within 100 ms); otherwise a pending error code, reported once.
  // Channel i of the block goes to dest[firstChannel + i] while firstChannel + i <
  // channelLimit (at most 16 channels), at most min(block size, dest size) samples.
  int GetVibration(std::span<const std::span<float>> dest, int firstChannel, int channelLimit);
  // dest[firstChannel + i] = channel i's newest reading (°C), while < channelLimit.
  int GetTemperature(std::span<float> dest, int firstChannel, int channelLimit);
  int GetDigital(std::uint32_t& out);
  // 0 outside -10..10 V or without an output task; -1 when writing failed.
  int SetDCOutput(double volts);

  // The library's text for an error code.
  std::string ErrorText(DaqStatus code);
  // The report of every task, as the I/O check window and the log show it.
  std::string StatusReport();
  // Appends one line to the log when logging is on.
  void Log(const std::string& context, const std::string& message);
  // The cold-junction temperature of each thermocouple channel, when the task runs
  // (NaN for a channel without one).
  std::array<double, kTemperatureChannels> ColdJunctionTemperatures();

  // The device names the back end listed at construction, separated by ", ".
  const std::string& deviceList() const;
  bool devicesPresent() const;
  // Seconds one vibration block lasts at the active rate (0 while not configured).
  double vibrationBlockSeconds() const;
  int vibrationBlockSize() const;
  double vibrationRate() const;
  TaskCounters vibrationCounters() const;
  TaskCounters temperatureCounters() const;
  // The worker has configured every task since the last request, and none has failed since.
  bool configured() const;
  DaqBackend& backend();

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace kelvora::daq
