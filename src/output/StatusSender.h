#pragma once
// The status-line sender: its own thread writes the status text, followed by CR LF, to
// the serial port of [StatusCom] whenever the main cycle hands it a new text.
#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "output/StatusMessage.h"
#include "platform/Event.h"
#include "platform/IniFile.h"
#include "platform/SerialPort.h"
#include "platform/SerialPortSetup.h"

namespace kelvora::output {

// True when [StatusCom] "Comm Port" is present (read with the default -1 it gives
// another value): only then does the main frame start the sender.
bool StatusOutputConfigured(const platform::IniFile& ini);
// The sender's port: [StatusCom] with the controller port's set-up.
platform::PortSettings ReadStatusPortSettings(const platform::IniFile& ini);
// The template, at most 255 bytes, default "[PARAM:Time]\t[PARAM:StopCode]".
std::string ReadStatusTemplate(const platform::IniFile& ini);

class StatusSender {
 public:
  // Opens and sets up the port on the sender's thread; null or a closed line means
  // no port: the thread runs on without output. OpenerFor gives the real one.
  using LineOpener = std::function<std::unique_ptr<platform::SerialLine>()>;
  static constexpr std::chrono::milliseconds kStartWait{1000};
  static constexpr std::chrono::milliseconds kTextWait{200};

  static LineOpener OpenerFor(platform::PortSettings settings);

  explicit StatusSender(LineOpener opener);
  ~StatusSender();
  StatusSender(const StatusSender&) = delete;
  StatusSender& operator=(const StatusSender&) = delete;

  // Starts the thread and waits up to `startWait` for it; false (and the thread told to
  // stop) when it did not start in time: the status output is then off.
  bool Start(std::chrono::milliseconds startWait = kStartWait);
  // Copies the text (at most 1023 bytes) into the buffer and signals the thread.
  void Send(std::string_view text);
  // Signals the stop event and joins the thread.
  void Stop();
  bool running() const { return thread_.joinable(); }

 private:
  void Run();

  LineOpener opener_;
  std::thread thread_;
  platform::Event started_{platform::Event::Reset::Manual};
  platform::Event stop_{platform::Event::Reset::Manual};
  platform::Event stopped_{platform::Event::Reset::Manual};
  platform::Event textReady_{platform::Event::Reset::Auto};
  std::mutex bufferMutex_;
  std::array<char, kStatusBufferSize> buffer_{};
  std::size_t length_ = 0;
};

// The main frame's SendStatusMessage: reads the template, expands it into `buffer`
// (reused, so no allocation once it has grown) and hands the text to the sender.
void SendStatusMessage(StatusSender& sender, const platform::IniFile& ini, TagExpander& tags,
                       std::string& buffer);

}  // namespace kelvora::output
