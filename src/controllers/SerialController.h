#pragma once
// The driver record every chamber controller is reached through. One worker thread
// per driver does all port I/O; the user-interface thread (the run engine's poll-done
// handler, the PID dialog) writes requests into the record and signals an event. Every
// field both threads touch is atomic: the hand-over is ordered by the events, and a
// single atomic load or store is the only shared access, so there is no lock.
//
// Life: the owner constructs a driver, may connect the poll-done handler, calls Start
// (Configure, OpenPort, then startedEvent), and before deleting it calls Stop (signals
// stopEvent, waits for stoppedEvent, joins). DriverHost does all of this.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/Clock.h"
#include "platform/Dispatcher.h"
#include "platform/Event.h"
#include "platform/SerialPortSetup.h"

namespace kelvora::controllers {

// How a driver gets its serial line. The default opens the real device; tests give a
// pseudo-terminal through "Comm Device", or a fake line through this seam.
using LineOpener =
    std::function<std::unique_ptr<platform::SerialLine>(const platform::PortSettings&)>;

// What a driver needs from its owner.
struct ControllerContext {
  std::filesystem::path iniFile;        // chamber.ini
  std::filesystem::path programFolder;  // where the communication log "debug.txt" goes
  platform::Dispatcher* dispatcher = nullptr;  // poll-done notifications; none: not sent
  platform::Clock* clock = nullptr;     // pacing of drivers that pace themselves; none: real time
  LineOpener openLine;                  // empty: platform::OpenConfiguredPort
  unsigned randomSeed = 1;              // the simulated chamber's random source
};

// Field types: 32-bit float and int values shared between the two threads.
using SharedFloat = std::atomic<float>;
using SharedInt = std::atomic<int>;

class CSerialController {
 public:
  explicit CSerialController(const ControllerContext& context);
  virtual ~CSerialController();
  CSerialController(const CSerialController&) = delete;
  CSerialController& operator=(const CSerialController&) = delete;

  // ---- the eight operations, in slot order ----
  // One complete exchange with the controller (worker thread, on pollEvent).
  virtual void Poll() {}
  // Opens and sets up the serial line from the fields below.
  virtual void OpenPort();
  // Sets the capabilities (tempChannels, hasHumidity, hasVibration, eventCount, hasCascade).
  virtual void Configure() {}
  virtual void ReadPid() {}
  virtual void WritePid() {}
  virtual void ApplyPid() {}
  // Sends the bytes as they are; dropped when the port is not open or a stop is pending.
  virtual void Write(std::string_view text);
  // One read of up to 256 bytes within the port time-outs; empty when nothing came, the
  // port is not open or a stop is pending.
  virtual std::string Read();

  // ---- owner side (user-interface thread) ----
  // Starts the worker; returns once it has configured and opened the port.
  void Start();
  // Signals stopEvent, waits for stoppedEvent and joins the worker. Idempotent.
  void Stop();
  // Where the poll-done notification goes (run on the Dispatcher's thread). May be set
  // before Start, so the first poll's notification is never lost.
  void SetPollDoneHandler(std::function<void()> handler);

  bool PortIsOpen() const { return port_ && port_->IsOpen(); }  // worker thread only

  // ---- the shared record ----
  SharedInt alarmWord1{0}, alarmWord2{0};
  std::array<SharedFloat, 4> tempPV{};
  std::array<SharedFloat, 4> tempOutput{};
  std::array<SharedFloat, 4> tempSP{};   // held by the controller: [0] mode 0, [1] mode 1, [2..3] second controller
  std::array<SharedInt, 4> tempOff{};
  SharedFloat humidityPV{0}, humidityOutput{0}, humiditySP{0};
  SharedFloat vibrationPV{0}, vibrationSP{0}, vibrationOutput{0};
  SharedInt vibrationOff{0}, humidityOff{0};
  SharedInt controlMode{0};
  SharedFloat vibrationSPRequest{0}, humiditySPRequest{0}, tempSPRequest{0};
  SharedFloat tempDeviation{0};
  std::atomic<std::uint8_t> useDeviationCascade{0};
  SharedInt eventsRequest{0};
  std::array<SharedInt, 2> tempOffRequest{};
  SharedInt vibrationOffRequest{0}, humidityOffRequest{0};
  SharedInt clearEventsRequest{0};
  SharedInt events{0};
  SharedInt controlModeRequest{0};
  SharedInt controllerKind{0};
  SharedInt commPort{0}, baudRate{0};
  std::atomic<char> parity{'n'};
  SharedInt byteSize{0}, stopBits{0};
  SharedInt errorCount{0};
  // Set once any byte has come from the controller since the driver was made: a run
  // against a controller that never answered is told apart from a quiet one.
  std::atomic<bool> answered{false};
  SharedInt tempChannels{0};
  SharedInt hasHumidity{0}, hasVibration{0};
  SharedInt eventCount{0};
  SharedInt hasCascade{0};
  std::array<SharedFloat, 7> pidP{}, pidI{}, pidD{};
  SharedFloat cascadeHigh{0}, cascadeLow{0};
  SharedInt pidValid{0};

  platform::Event startedEvent{platform::Event::Reset::Manual, false};
  platform::Event stopEvent{platform::Event::Reset::Manual, false};
  platform::Event stoppedEvent{platform::Event::Reset::Manual, false};
  platform::Event writePidEvent{platform::Event::Reset::Auto, false};
  platform::Event applyPidEvent{platform::Event::Reset::Auto, false};
  platform::Event readPidEvent{platform::Event::Reset::Auto, false};
  platform::Event readPidDoneEvent{platform::Event::Reset::Auto, false};
  // Created signalled, so the first poll runs at once.
  platform::Event pollEvent{platform::Event::Reset::Auto, true};

 protected:
  // The line set-up this driver opens with (from the fields above and "Comm Device").
  platform::PortSettings PortSettingsFromFields() const;
  // The settings file and the collaborators the owner gave.
  const ControllerContext& context() const { return context_; }
  platform::IniFile Ini() const { return platform::IniFile(context_.iniFile); }
  platform::Clock& clock() const;
  // Drivers adjust time-outs or line settings after the base OpenPort through this.
  platform::SerialLine* port() const { return port_.get(); }
  // The line is watched for the first byte that comes (answered).
  void SetPort(std::unique_ptr<platform::SerialLine> line);
  void ClosePort();

 private:
  void WorkerMain();
  void NotifyPollDone();
  void ClearProcessState();

  struct NotifyLink {
    std::mutex mutex;
    std::function<void()> handler;
  };

  ControllerContext context_;
  std::string commDevice_;  // set at construction, read by the worker only
  std::unique_ptr<platform::SerialLine> port_;  // touched by the worker only while it runs
  std::shared_ptr<NotifyLink> notify_ = std::make_shared<NotifyLink>();
  std::thread worker_;
};

}  // namespace kelvora::controllers
