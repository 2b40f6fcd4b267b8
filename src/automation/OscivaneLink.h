#pragma once
// The link to the vibration-control application (Oscivane): starts and stops its tests
// as the profile's segments ask (the run engine decides when, through VibrationLink),
// polls its status, copies its channel readings into the open test and reports its
// errors once per code. Runs on the ticking thread; the transport bounds each call.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "automation/OscivaneInterfaces.h"
#include "chamber/RunHooks.h"

namespace kelvora::chamber { class CChamberDoc; }
namespace kelvora::platform { class Prompt; }

namespace kelvora::automation {

struct OscivaneLinkContext {
  int vendor = 0;                          // the link works only in editions 3 and 4
  platform::Prompt* prompt = nullptr;
  OscivaneConnector* connector = nullptr;
  // The open test whose readings the link fills; null: none open.
  std::function<chamber::CChamberDoc*()> document;
  // Brings the program's own window forward again after Oscivane's start took it.
  std::function<void()> raiseOwnWindow;
  // The acceleration unit text changed (for the vibration graphs' labels).
  std::function<void(const std::string&)> unitChanged;
};

class OscivaneLink final : public chamber::VibrationLink {
 public:
  // The window classes of Oscivane's versions, newest first.
  static constexpr const char* kWindowClasses[] = {"OscivaneClass", "Oscivane7Class", "Oscivane6Class",
                                                   "Oscivane5Class", "Oscivane4Class"};

  explicit OscivaneLink(OscivaneLinkContext context);
  ~OscivaneLink() override;

  void Connect();
  void Disconnect();
  bool Connected() const { return control_ != nullptr; }

  void RunTest(const std::string& path);    // Windows-1252 path
  void EditTest(const std::string& path);
  void PollStatus();
  void ReadChannels();
  void ShowOscivane();
  bool IsRunning() const { return running_; }
  void ReportError(HResult code, const std::string& caption);

  std::uint32_t statusWord() const { return statusWord_; }
  const std::string& statusText() const { return statusText_; }
  const std::string& accelerationUnit() const { return unit_; }

  // chamber::VibrationLink
  bool Enabled() const override { return context_.vendor == 3 || context_.vendor == 4; }
  void Tick() override;
  void StartTest(const std::string& testName) override { RunTest(testName); }
  void StopTest() override;
  bool TestRunning() const override { return running_; }

 private:
  enum class PathCall { Run, Edit };
  void CallWithPath(PathCall which, const std::string& path);
  void Notice(const std::string& text);

  OscivaneLinkContext context_;
  std::unique_ptr<OscivaneControl> control_;
  std::unique_ptr<OscivaneData> data_;
  bool running_ = false;
  HResult lastError_ = 0;
  std::uint32_t statusWord_ = 0;
  std::uint32_t previousStatusWord_ = 0;
  std::string statusText_;
  std::string unit_;
};

}  // namespace kelvora::automation
