#include "controllers/SerialController.h"

#include <chrono>

namespace kelvora::controllers {

namespace {

constexpr std::size_t kReadChunk = 256;
// The worker waits on its request events; this only bounds each wait.
constexpr std::chrono::milliseconds kIdleWait{1000};

// Passes everything through and notes the first byte received.
class AnswerWatch final : public platform::SerialLine {
 public:
  AnswerWatch(std::unique_ptr<platform::SerialLine> line, std::atomic<bool>& answered)
      : line_(std::move(line)), answered_(answered) {}
  bool IsOpen() const override { return line_->IsOpen(); }
  bool Configure(const platform::LineSettings& settings) override { return line_->Configure(settings); }
  void SetTimeouts(const platform::Timeouts& timeouts) override { line_->SetTimeouts(timeouts); }
  void Purge() override { line_->Purge(); }
  long Write(std::span<const std::uint8_t> bytes) override { return line_->Write(bytes); }
  std::string Read(std::size_t maxBytes) override {
    std::string bytes = line_->Read(maxBytes);
    if (!bytes.empty()) answered_.store(true, std::memory_order_relaxed);
    return bytes;
  }
  void Close() override { line_->Close(); }

 private:
  std::unique_ptr<platform::SerialLine> line_;
  std::atomic<bool>& answered_;
};

platform::RealClock& DefaultClock() {
  static platform::RealClock clock;
  return clock;
}

}  // namespace

CSerialController::CSerialController(const ControllerContext& context) : context_(context) {
  // Every value, request, state and counter starts at zero (the member initialisers).
  platform::IniFile ini = Ini();
  commPort = ini.GetInt("Communication", "Comm Port", 1);
  baudRate = ini.GetInt("Communication", "BaudRate", 9600);
  byteSize = ini.GetInt("Communication", "ByteSize", 8);
  stopBits = ini.GetInt("Communication", "StopBits", 1);
  std::string parityText = ini.GetString("Communication", "Parity", "n", 256);
  parity = parityText.empty() ? '\0' : parityText[0];
  commDevice_ = ini.GetString("Communication", "Comm Device", "", 256);
}

CSerialController::~CSerialController() {
  // The owner stops the worker before deleting (a derived part is gone by now); this
  // only keeps a forgotten Stop from leaving a running thread behind.
  Stop();
}

platform::Clock& CSerialController::clock() const {
  return context_.clock ? *context_.clock : DefaultClock();
}

platform::PortSettings CSerialController::PortSettingsFromFields() const {
  platform::PortSettings s;
  s.commPort = commPort;
  s.device = commDevice_.empty() ? platform::DevicePathForPort(s.commPort) : commDevice_;
  s.line = platform::LineSettingsFromKeys(baudRate, byteSize, stopBits, parity);
  return s;
}

void CSerialController::ClearProcessState() {
  alarmWord1 = 0;
  alarmWord2 = 0;
  for (int i = 0; i < 4; ++i) {
    tempPV[i] = 0;
    tempOutput[i] = 0;
    tempSP[i] = 0;
    tempOff[i] = 0;
  }
  humidityPV = 0;
  humidityOutput = 0;
  humiditySP = 0;
  vibrationPV = 0;
  vibrationSP = 0;
  vibrationOutput = 0;
  vibrationOff = 0;
  humidityOff = 0;
}

void CSerialController::OpenPort() {
  ClearProcessState();
  platform::PortSettings settings = PortSettingsFromFields();
  SetPort(context_.openLine ? context_.openLine(settings) : platform::OpenConfiguredPort(settings));
}

void CSerialController::SetPort(std::unique_ptr<platform::SerialLine> line) {
  port_ = line ? std::make_unique<AnswerWatch>(std::move(line), answered) : nullptr;
}

void CSerialController::ClosePort() {
  if (port_) port_->Close();
  port_.reset();
}

void CSerialController::Write(std::string_view text) {
  if (!PortIsOpen() || stopEvent.IsSet()) return;
  port_->Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string CSerialController::Read() {
  if (!PortIsOpen() || stopEvent.IsSet()) return {};
  return port_->Read(kReadChunk);
}

void CSerialController::SetPollDoneHandler(std::function<void()> handler) {
  std::lock_guard lock(notify_->mutex);
  notify_->handler = std::move(handler);
}

void CSerialController::NotifyPollDone() {
  if (!context_.dispatcher) return;
  // The notification may run after this driver is gone (a re-creation between post
  // and drain); it holds only a weak link, which then has expired.
  context_.dispatcher->Post([link = std::weak_ptr<NotifyLink>(notify_)] {
    std::function<void()> handler;
    if (auto l = link.lock()) {
      std::lock_guard lock(l->mutex);
      handler = l->handler;
    }
    if (handler) handler();
  });
}

void CSerialController::Start() {
  if (worker_.joinable()) return;
  worker_ = std::thread([this] { WorkerMain(); });
  startedEvent.Wait();
}

void CSerialController::Stop() {
  if (!worker_.joinable()) return;
  stopEvent.Set();
  stoppedEvent.Wait();
  worker_.join();
}

void CSerialController::WorkerMain() {
  Configure();
  OpenPort();
  startedEvent.Set();
  // Requests in their fixed order of service: when several are pending the lowest
  // index is taken first, and the stop check comes before every action.
  for (;;) {
    int which = platform::Event::WaitAny(
        {&stopEvent, &readPidEvent, &writePidEvent, &applyPidEvent, &pollEvent}, kIdleWait);
    if (which == 0 || stopEvent.IsSet()) break;
    switch (which) {
      case 1:
        ReadPid();
        pidValid = 1;
        readPidDoneEvent.Set();
        break;
      case 2:
        WritePid();
        pidValid = 1;
        break;
      case 3:
        ApplyPid();
        break;
      case 4:
        Poll();
        NotifyPollDone();
        break;
      default:
        break;  // time-out: wait again
    }
  }
  ClosePort();
  stoppedEvent.Set();
}

}  // namespace kelvora::controllers
