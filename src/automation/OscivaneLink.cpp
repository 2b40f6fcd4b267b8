/*
 * Drives Oscivane through the context's connector. Connect creates the control and data
 * interfaces. Tick reads the channels and then polls the status, and RunTest, EditTest and
 * StopTest act on request. Any call whose interface is null gives a notice or does nothing. Every
 * failure goes through ReportError, which picks a text and stays silent when the code equals
 * lastError_. Calls that must always be told set lastError_ to 0 first. previousStatusWord_
 * ensures that an error state is announced only when the status word changes.
 */
#include "automation/OscivaneLink.h"

#include <algorithm>

#include "automation/OscivaneErrors.h"
#include "chamber/ChamberDoc.h"
#include "platform/Log.h"
#include "platform/Prompt.h"
#include "platform/Text.h"

namespace kelvora::automation {
namespace {

constexpr std::size_t kStatusTextMax = 511;   // bytes, as the status buffer holds them
constexpr std::size_t kUnitTextMax = 16;
constexpr std::uint32_t kRunStateMask = 0xFF;
constexpr std::uint32_t kRunStateRunning = 1;
constexpr std::uint32_t kErrorState = 2;      // bits 12..15

// For example, status 0x2001 gives (0x2001 >> 12) & 0xF = 2, an error; its low byte 1 also marks
// it as running.
bool InErrorState(std::uint32_t status) { return ((status >> 12) & 0xF) == kErrorState; }

// UTF-16 characters of a UTF-8 text (characters beyond the basic plane take two).
std::size_t Utf16Length(const std::string& utf8) {
  std::size_t n = 0;
  for (unsigned char c : utf8) {
    // Only lead bytes are counted, since continuation bytes match 10xxxxxx. A four-byte lead (0xF0
    // and above) counts 2 because it becomes a surrogate pair, so "é" (C3 A9) counts 1.
    if ((c & 0xC0) != 0x80) n += (c >= 0xF0) ? 2 : 1;
  }
  return n;
}

}  // namespace

OscivaneLink::OscivaneLink(OscivaneLinkContext context) : context_(std::move(context)) {}

OscivaneLink::~OscivaneLink() { Disconnect(); }

void OscivaneLink::Connect() {
  // Both interfaces are left null, so later calls give "not running" notices or return at once.
  if (!Enabled() || !context_.connector) {
    control_.reset();
    data_.reset();
    return;
  }
  auto failed = [this](HResult code) {
    std::string text = SystemMessageText(code);
    if (text.empty()) text = UnknownErrorText(code);
    platform::LogWarning("vibration link: " + text);
    if (context_.prompt) {
      context_.prompt->Show(text, "Unable to connect to Oscivane", platform::Buttons::Ok, platform::Icon::Error, true);
    }
  };
  HResult error = 0;
  control_ = context_.connector->CreateControl(error);
  if (!control_) failed(error);
  // The interfaces are created independently, and one may exist without the other. The reset keeps
  // the first failure's code from being reported for the second.
  error = 0;
  data_ = context_.connector->CreateData(error);
  if (!data_) failed(error);
  if (context_.raiseOwnWindow) context_.raiseOwnWindow();
}

void OscivaneLink::Disconnect() {
  control_.reset();
  data_.reset();
}

void OscivaneLink::Notice(const std::string& text) {
  platform::LogWarning("vibration link: " + text);
  if (context_.prompt) context_.prompt->Notice(text);
}

void OscivaneLink::CallWithPath(PathCall which, const std::string& path) {
  const bool run = which == PathCall::Run;
  if (!control_) {
    Notice(platform::FormatC(run ? "Oscivane not running: Cannot Start %s" : "Oscivane not running: Cannot Edit %s",
                             path.c_str()));
    return;
  }
  const char* caption = run ? "RunTest error" : "EditTest error";
  const std::string wide = platform::Cp1252ToUtf8(path);
  // The capacity includes the terminator, so 256 or more UTF-16 units leave no room for it. The
  // call is then not made at all.
  if (Utf16Length(wide) >= static_cast<std::size_t>(kPathCapacity)) {
    lastError_ = 0;
    ReportError(hresult::kInsufficientBuffer, caption);
    return;
  }
  const HResult result = run ? control_->RunTest(wide) : control_->EditTest(wide);
  if (Failed(result)) {
    // A failed start is told every time, even with the code of the last notice.
    lastError_ = 0;
    ReportError(result, caption);
  }
}

void OscivaneLink::RunTest(const std::string& path) { CallWithPath(PathCall::Run, path); }

void OscivaneLink::EditTest(const std::string& path) { CallWithPath(PathCall::Edit, path); }

void OscivaneLink::StopTest() {
  if (!control_) {
    Notice("Oscivane not running: Cannot Stop Test");
    return;
  }
  const HResult result = control_->StopTest();
  if (Failed(result)) {
    // As for a failed start, a failed stop is told every time.
    lastError_ = 0;
    ReportError(result, "StopTest error");
  }
}

void OscivaneLink::PollStatus() {
  if (!control_) return;
  std::string text;
  std::uint32_t status = 0;
  const HResult result = control_->Status(kStatusTextCapacity, text, status);
  if (Failed(result)) {
    // The last error code is kept, so a poll that keeps failing is told once.
    ReportError(result, "Status error");
    return;
  }
  statusWord_ = status;
  // The run state is taken even when the text then proves invalid.
  running_ = (status & kRunStateMask) == kRunStateRunning;
  if (!platform::IsValidUtf8(text)) {
    ReportError(hresult::kNoUnicodeTranslation, "Status error");
    // statusText_ keeps its previous text, and this status word is never announced.
    previousStatusWord_ = status;
    return;
  }
  statusText_ = platform::Utf8ToCp1252(text);
  // The byte limit is applied after conversion to Windows-1252.
  if (statusText_.size() > kStatusTextMax) statusText_.resize(kStatusTextMax);
  // A standing error is told once. Any other change of the word while still in the error state,
  // such as a new run-state byte, is told again.
  if (status != previousStatusWord_ && InErrorState(status)) Notice("Oscivane Error:\n" + statusText_);
  previousStatusWord_ = status;
}

void OscivaneLink::ReadChannels() {
  if (!data_) return;
  int count = kOscivaneChannels;
  std::array<float, kOscivaneChannels> values{};
  // On failure lastVibRms is left as it was and the unit is not read. The count comes back from
  // the callee, so it is clamped before copying.
  if (Failed(data_->GetChannelValues(count, values))) return;
  if (chamber::CChamberDoc* doc = context_.document ? context_.document() : nullptr) {
    const int n = std::clamp(count, 0, kOscivaneChannels);
    std::copy_n(values.begin(), n, doc->lastVibRms.begin());
  }
  std::string unit;
  if (Failed(data_->GetAccelerationUnit(unit, 0))) return;
  unit = platform::Utf8ToCp1252(unit);
  if (unit.size() > kUnitTextMax) unit.resize(kUnitTextMax);
  // unitChanged fires only when the truncated unit differs from the last one kept.
  if (unit != unit_) {
    unit_ = unit;
    if (context_.unitChanged) context_.unitChanged(unit_);
  }
}

void OscivaneLink::Tick() {
  if (!Enabled()) return;
  ReadChannels();
  PollStatus();
}

void OscivaneLink::ShowOscivane() {
  if (!context_.connector) return;
  // The classes are tried in order, stopping at the first window that is raised.
  for (const char* windowClass : kWindowClasses) {
    if (context_.connector->RaiseWindow(windowClass)) return;
  }
}

void OscivaneLink::ReportError(HResult code, const std::string& caption) {
  std::string text = KnownOscivaneErrorText(code);
  // Explaining a code needs the data interface. When Oscivane's answer fails or is empty, the
  // unknown-code text is used and the system text is skipped.
  if (text.empty() && IsInterfaceCode(code) && data_) {
    std::string explained;
    const HResult result = data_->GetErrorText(explained, code);
    text = !Failed(result) && !explained.empty() ? platform::Utf8ToCp1252(explained) : UnknownErrorText(code);
  }
  if (text.empty()) text = SystemMessageText(code);
  if (text.empty()) text = UnknownErrorText(code);
  const std::string composed = "Oscivane Error:\r(" + caption + ")\r\r" + text;
  // A repeat of the last reported code is dropped, and lastError_ changes only when a notice is
  // given.
  if (code == lastError_) return;
  lastError_ = code;
  Notice(composed);
}

}  // namespace kelvora::automation
