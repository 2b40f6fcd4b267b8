/*
 * Sends the expanded status text over a serial line from a thread of its own. Send copies the text
 * under bufferMutex_ and signals textReady_. Run, started by Start, opens the line, waits on stop_
 * and textReady_, and writes the latest text followed by CR LF. Stop sets stop_ and joins the
 * thread, and the destructor does the same.
 */
#include "output/StatusSender.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace kelvora::output {

bool StatusOutputConfigured(const platform::IniFile& ini) {
  return ini.GetInt("StatusCom", "Comm Port", -1) != -1;
}

platform::PortSettings ReadStatusPortSettings(const platform::IniFile& ini) {
  return platform::ReadPortSettings(ini, "StatusCom");
}

std::string ReadStatusTemplate(const platform::IniFile& ini) {
  return ini.GetString("StatusCom", "Status Message", kDefaultStatusTemplate, kStatusTemplateBuffer);
}

void SendStatusMessage(StatusSender& sender, const platform::IniFile& ini, TagExpander& tags,
                       std::string& buffer) {
  ExpandStatusTemplate(ReadStatusTemplate(ini), tags, buffer);
  sender.Send(buffer);
}

StatusSender::LineOpener StatusSender::OpenerFor(platform::PortSettings settings) {
  return [settings = std::move(settings)] { return platform::OpenConfiguredPort(settings); };
}

StatusSender::StatusSender(LineOpener opener) : opener_(std::move(opener)) {}

StatusSender::~StatusSender() { Stop(); }

bool StatusSender::Start(std::chrono::milliseconds startWait) {
  if (thread_.joinable()) return true;
  // Cleared before each new thread so that a restart after Stop does not see the last run's
  // signals.
  started_.Clear();
  stop_.Clear();
  stopped_.Clear();
  thread_ = std::thread([this] { Run(); });
  if (started_.Wait(startWait)) return true;
  // Stop joins the late thread, so a false return leaves no thread behind.
  Stop();
  return false;
}

void StatusSender::Send(std::string_view text) {
  {
    std::lock_guard lock(bufferMutex_);
    length_ = std::min(text.size(), buffer_.size() - 1);
    std::memcpy(buffer_.data(), text.data(), length_);
    buffer_[length_] = '\0';
  }
  // textReady_ resets itself when the thread wakes, so several Sends before the thread runs give
  // one write of the latest text.
  textReady_.Set();
}

void StatusSender::Stop() {
  if (!thread_.joinable()) return;
  stop_.Set();
  thread_.join();
}

void StatusSender::Run() {
  // Below normal priority: the status line must never delay the cycle or the drivers.
  // A failure to lower it is harmless.
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 5);
  std::unique_ptr<platform::SerialLine> line = opener_ ? opener_() : nullptr;
  if (line && !line->IsOpen()) line.reset();
  // Set even when no port opened, so Start still succeeds and the thread keeps taking texts
  // without writing them.
  started_.Set();

  std::array<std::uint8_t, kStatusBufferSize + 2> out{};
  while (!stop_.IsSet()) {
    if (platform::Event::WaitAny({&stop_, &textReady_}, kTextWait) != 1) continue;
    std::size_t n;
    {
      std::lock_guard lock(bufferMutex_);
      n = length_;
      std::memcpy(out.data(), buffer_.data(), n);
    }
    // length_ is at most 1023, so the CR LF fits in the two extra bytes of out.
    out[n] = '\r';
    out[n + 1] = '\n';
    if (line) line->Write(std::span<const std::uint8_t>(out.data(), n + 2));
  }
  if (line) line->Close();
  stopped_.Set();
}

}  // namespace kelvora::output
