#pragma once
// The back end that stands in for one that could not be had (the vendor library missing
// or of the wrong version, an unreadable replay file, an unknown choice): every call
// fails with the code "not available" and the reason (a whole sentence naming the back
// end) as its text, so the measurement object logs it and retries while the test goes
// on without those inputs.
#include <string>

#include "daq/DaqBackend.h"

namespace kelvora::daq {

class UnavailableBackend final : public DaqBackend {
 public:
  // The name is what Name() returns. The reason is the text of the unavailable code and of
  // GetExtendedErrorInfo.
  UnavailableBackend(std::string name, std::string reason);

  std::string Name() const override { return name_; }
  DaqVersion Version() const override { return {}; }
  // The reason as given, for callers that show it without going through an error code.
  const std::string& reason() const { return reason_; }

  DaqStatus GetSysDevNames(std::string& names) override;
  // Device, task and channel calls all fail, so no task can ever be created, configured or started
  // here.
  DaqStatus ResetDevice(const std::string&) override { return Fail(); }
  DaqStatus CreateTask(TaskHandle& task) override;
  DaqStatus StartTask(TaskHandle) override { return Fail(); }
  DaqStatus StopTask(TaskHandle) override { return Fail(); }
  DaqStatus ClearTask(TaskHandle) override { return Fail(); }
  DaqStatus WaitUntilTaskDone(TaskHandle, double) override { return Fail(); }
  DaqStatus IsTaskDone(TaskHandle, bool& done) override;
  DaqStatus CreateAIVoltageChan(TaskHandle, const std::string&, std::int32_t, double, double, std::int32_t) override {
    return Fail();
  }
  DaqStatus SetAICoupling(TaskHandle, const std::string&, std::int32_t) override { return Fail(); }
  DaqStatus SetAIExcitSrc(TaskHandle, const std::string&, std::int32_t) override { return Fail(); }
  DaqStatus SetAIExcitVoltageOrCurrent(TaskHandle, const std::string&, std::int32_t) override { return Fail(); }
  DaqStatus SetAIExcitVal(TaskHandle, const std::string&, double) override { return Fail(); }
  DaqStatus GetAICoupling(TaskHandle, const std::string&, std::int32_t&) override { return Fail(); }
  DaqStatus GetAIExcitSrc(TaskHandle, const std::string&, std::int32_t&) override { return Fail(); }
  DaqStatus CreateAIThrmcplChan(TaskHandle, const std::string&, double, double, std::int32_t, std::int32_t,
                                std::int32_t, double) override {
    return Fail();
  }
  DaqStatus SetAIAutoZeroMode(TaskHandle, const std::string&, std::int32_t) override { return Fail(); }
  DaqStatus SetAIADCTimingMode(TaskHandle, const std::string&, std::int32_t) override { return Fail(); }
  DaqStatus GetColdJunctionTemperature(TaskHandle, const std::string&, double&) override { return Fail(); }
  DaqStatus CreateAOVoltageChan(TaskHandle, const std::string&, double, double, std::int32_t) override {
    return Fail();
  }
  DaqStatus CreateDIChan(TaskHandle, const std::string&, std::int32_t) override { return Fail(); }
  DaqStatus CfgSampClkTiming(TaskHandle, const std::string&, double, std::int32_t, std::int32_t,
                             std::uint64_t) override {
    return Fail();
  }
  DaqStatus GetSampClkRate(TaskHandle, double&) override { return Fail(); }
  DaqStatus GetSampClkSrc(TaskHandle, std::string&) override { return Fail(); }
  DaqStatus GetSampClkTimebaseDiv(TaskHandle, std::uint32_t&) override { return Fail(); }
  DaqStatus GetSampTimingType(TaskHandle, std::int32_t&) override { return Fail(); }
  // Registration fails and the callback is discarded, so it is never called.
  DaqStatus RegisterEveryNSamplesEvent(TaskHandle, std::int32_t, std::uint32_t, SamplesCallback) override {
    return Fail();
  }
  DaqStatus RegisterDoneEvent(TaskHandle, DoneCallback) override { return Fail(); }
  DaqStatus ReadAnalogF64(TaskHandle, std::int32_t, double, std::int32_t, double*, std::uint32_t,
                          std::int32_t& read) override;
  DaqStatus ReadDigitalU32(TaskHandle, std::int32_t, double, std::int32_t, std::uint32_t*, std::uint32_t,
                           std::int32_t& read) override;
  DaqStatus WriteAnalogF64(TaskHandle, std::int32_t, bool, double, std::int32_t, const double*,
                           std::int32_t& written) override;

  std::string GetExtendedErrorInfo() override;
  std::string GetErrorString(DaqStatus code) override;

 private:
  // Returns backend_error::kUnavailable for every call.
  DaqStatus Fail() const;

  std::string name_;
  // A whole sentence, returned unchanged as error text.
  std::string reason_;
};

}  // namespace kelvora::daq
