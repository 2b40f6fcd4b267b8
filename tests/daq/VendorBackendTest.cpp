// The vendor back end over the stand-in library the tests build: the measurement
// object's calls reach the library's C functions with their values, and blocks come
// back through the library's own callback thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <functional>
#include <sstream>
#include <thread>

#include "daq/DaqSystem.h"
#include "daq/VendorBackend.h"
#include "platform/SharedLibrary.h"
#include "support/PollUntil.h"
#include "support/TempFolder.h"

namespace kelvora::daq {
namespace {

using namespace std::chrono_literals;

// Points the loader at a library for the life of the object.
class LibraryPath {
 public:
  // A null path unsets KELVORA_DAQMX_LIBRARY, so the loader uses its default name; the first case
  // of SaysWhyTheLibraryCannotBeUsed expects libnidaqmx.so then.
  explicit LibraryPath(const char* path) {
    if (path) {
      setenv("KELVORA_DAQMX_LIBRARY", path, 1);
    } else {
      unsetenv("KELVORA_DAQMX_LIBRARY");
    }
  }
  // The variable is always unset, not put back to any earlier value, so each test starts with no
  // setting.
  ~LibraryPath() { unsetenv("KELVORA_DAQMX_LIBRARY"); }
};

// The test's own handle on the stand-in, for its controls; the back end loading the
// same path shares its state.
class Standin {
 public:
  // Opens the same library the back end will load, then clears its call log; StandinReset keeps
  // leftover tasks, so task numbers restart at 1 only when no task remains.
  Standin() {
    std::string whyNot;
    EXPECT_TRUE(library_.Open(KELVORA_DAQMX_STANDIN, whyNot)) << whyNot;
    Control<void (*)()>("StandinReset")();
  }
  // Resetting again puts the version back, so a version one case set does not carry into the next
  // case or test.
  ~Standin() { Control<void (*)()>("StandinReset")(); }

  void SetVersion(unsigned major, unsigned minor, unsigned update) {
    Control<void (*)(std::uint32_t, std::uint32_t, std::uint32_t)>("StandinSetVersion")(major, minor, update);
  }
  void FinishTasks(std::int32_t status) { Control<void (*)(std::int32_t)>("StandinFinishTasks")(status); }
  // The first call, with no buffer, returns the log length plus one; the second fills it. Example:
  // a log "A\nB\n" returns 5, text gets A, \n, B, \n and a NUL, and c_str() stops the stream at
  // that NUL, so only the lines A and B are read.
  std::vector<std::string> Calls() {
    auto log = Control<std::uint32_t (*)(char*, std::uint32_t)>("StandinCallLog");
    std::string text(log(nullptr, 0), '\0');
    log(text.data(), static_cast<std::uint32_t>(text.size()));
    std::vector<std::string> calls;
    std::istringstream lines(text.c_str());
    for (std::string line; std::getline(lines, line);) calls.push_back(line);
    return calls;
  }

 private:
  template <typename F>
  F Control(const char* name) {
    void* symbol = library_.Symbol(name);
    F function = nullptr;
    // memcpy moves the looked-up address into the function pointer type, since standard C++ does
    // not guarantee a direct cast between object and function pointers; a missing symbol adds a
    // non-fatal failure naming it.
    std::memcpy(&function, &symbol, sizeof function);
    if (!function) ADD_FAILURE() << name;
    return function;
  }
  platform::SharedLibrary library_;
};

// True when `wanted` appear in `calls` in this order (other calls may come between).
::testing::AssertionResult InOrder(const std::vector<std::string>& calls, const std::vector<std::string>& wanted) {
  // Each search starts just past the previous match, so every wanted entry needs its own later log
  // line. Example: calls {A,B,A} with wanted {A,A} succeeds; wanted {B,B} fails at the second B.
  auto at = calls.begin();
  for (const auto& call : wanted) {
    at = std::find(at, calls.end(), call);
    if (at == calls.end()) return ::testing::AssertionFailure() << "missing or out of order: " << call;
    ++at;
  }
  return ::testing::AssertionSuccess();
}

TEST(VendorBackend, RunsTheMeasurementObjectThroughTheLibrarysFunctions) {
  LibraryPath path(KELVORA_DAQMX_STANDIN);
  Standin standin;
  // Starting non-empty shows that a successful load clears whyNot.
  std::string whyNot = "stale";
  auto backend = LoadVendorBackend(whyNot);
  ASSERT_TRUE(backend) << whyNot;
  EXPECT_EQ(whyNot, "");
  EXPECT_EQ(backend->Name(), "daqmx");
  // 21.3 is the version StandinReset sets.
  EXPECT_EQ(backend->Version().major, 21);
  EXPECT_EQ(backend->Version().minor, 3);

  test::TempFolder folder;
  DaqSystem daq(std::move(backend), (folder / "NIcDaq.txt").string());
  // The expected text is the library's kDevices string from DAQmxGetSysDevNames.
  EXPECT_EQ(daq.deviceList(), "SimMod1, SimMod2, SimMod3, SimMod4, SimMod5");
  ASSERT_TRUE(daq.SetVibrationDevice(0, "SimMod1"));
  ASSERT_TRUE(daq.SetTemperatureDevice("SimMod3"));
  ASSERT_TRUE(daq.SetDigitalDevice("SimMod4"));
  ASSERT_TRUE(daq.SetOutputDevice("SimMod5"));
  daq.SetIepe(0, true);
  daq.SetVibrationRequest(5000.0, 1024);
  daq.RequestConfigure();
  ASSERT_TRUE(test::PollUntil([&] { return daq.configured(); })) << test::ReadBytes(folder / "NIcDaq.txt");

  // Task numbers follow creation order, so #1 output, #2 vibration, #3 temperature and #4 digital
  // are part of the check. ai0, where IEPE was set, also gets the excitation type and value, while
  // ai3 gets only coupling and source. "(default)" shows that the temperature task passed a null
  // clock source.
  EXPECT_TRUE(InOrder(standin.Calls(),
                      {"DAQmxResetDevice SimMod5", "DAQmxCreateTask #1 ''",
                       "DAQmxCreateAOVoltageChan #1 SimMod5/ao0 -10 10 10348", "DAQmxStartTask #1",
                       "DAQmxResetDevice SimMod1", "DAQmxCreateTask #2 ''",
                       "DAQmxCreateAIVoltageChan #2 SimMod1/ai0 12529 -5 5 10348",
                       "DAQmxSetAICoupling #2 SimMod1/ai0 10045", "DAQmxSetAIExcitSrc #2 SimMod1/ai0 10200",
                       "DAQmxSetAIExcitVoltageOrCurrent #2 SimMod1/ai0 10134",
                       "DAQmxSetAIExcitVal #2 SimMod1/ai0 0.002",
                       "DAQmxCreateAIVoltageChan #2 SimMod1/ai3 12529 -5 5 10348",
                       "DAQmxSetAICoupling #2 SimMod1/ai3 10050", "DAQmxSetAIExcitSrc #2 SimMod1/ai3 10230",
                       "DAQmxCfgSampClkTiming #2 OnboardClock 5000 10280 10123 10240",
                       "DAQmxRegisterEveryNSamplesEvent #2 1 1024 0", "DAQmxRegisterDoneEvent #2 0",
                       "DAQmxStartTask #2", "DAQmxResetDevice SimMod3", "DAQmxCreateTask #3 ''",
                       "DAQmxCreateAIThrmcplChan #3 SimMod3/ai0 -200 400 10143 10086 10200 0",
                       "DAQmxSetAIAutoZeroMode #3 SimMod3/ai0 10164", "DAQmxSetAIADCTimingMode #3 SimMod3/ai0 10195",
                       "DAQmxCreateAIThrmcplChan #3 SimMod3/ai15 -200 400 10143 10086 10200 0",
                       "DAQmxCfgSampClkTiming #3 (default) 0.98 10280 10123 2000",
                       "DAQmxRegisterEveryNSamplesEvent #3 1 2 0", "DAQmxStartTask #3", "DAQmxResetDevice SimMod4",
                       "DAQmxCreateTask #4 ''", "DAQmxCreateDIChan #4 SimMod4/port0 1", "DAQmxStartTask #4"}));

  // Blocks arrive from the library's thread.
  std::vector<std::vector<float>> buffers(16, std::vector<float>(1024, -1.0f));
  // All 16 buffers start at -1, so the zeros expected for channels 4 to 15 prove they were
  // written. Channels 0 to 3 get 0.25, 0.5, 0.75 and 1.0, the library's 0.25 * (c + 1) values.
  std::vector<std::span<float>> spans(buffers.begin(), buffers.end());
  // Blocks come from the library's callback thread about every 5 ms, so the read is polled until
  // it returns 1.
  ASSERT_TRUE(test::PollUntil([&] { return daq.GetVibration(spans, 0, 16) == 1; }));
  for (int c = 0; c < 16; ++c) {
    const float want = c < 4 ? 0.25f * static_cast<float>(c + 1) : 0.0f;
    EXPECT_EQ(buffers[c][0], want) << c;
    EXPECT_EQ(buffers[c][1023], want) << c;
  }
  std::vector<float> temperatures(16, -1.0f);
  ASSERT_TRUE(test::PollUntil([&] { return daq.GetTemperature(temperatures, 0, 16) == 1; }));
  for (int c = 0; c < 16; ++c) EXPECT_EQ(temperatures[c], 20.0f + static_cast<float>(c)) << c;
  EXPECT_GE(daq.vibrationCounters().received, 1);
  // DAQmxGetAIThrmcplCJCVal returns 24.5 for every channel.
  EXPECT_DOUBLE_EQ(daq.ColdJunctionTemperatures()[15], 24.5);

  EXPECT_EQ(daq.SetDCOutput(3.0), 1);
  std::uint32_t word = 0;
  EXPECT_EQ(daq.GetDigital(word), 1);
  EXPECT_EQ(word, 0xA5u);
  // The entries show the write's samples 1, autostart 1, timeout 10, layout 0 and value 3, and the
  // digital read's arraySize 1.
  EXPECT_TRUE(InOrder(standin.Calls(), {"DAQmxWriteAnalogF64 #1 1 1 10 0 3", "DAQmxReadDigitalU32 #4 1 10 0 1"}));

  const std::string report = daq.StatusReport();
  for (const char* part : {"Status:\tRunning\nSample Rate:\t5000.000000\nBlock Size:\t1024\nClock Source:\tOnboardClock\n",
                           "CH0:\tCoupling:\tAC\tExcitation Source\tInternal\t\n",
                           "CH3:\tCoupling:\tDC\tExcitation Source\tNone\t\n", "NIDaqMX Version: 21.3.0\n"})
    EXPECT_NE(report.find(part), std::string::npos) << part << "\n---\n" << report;

  // A task the library ends with an error: reported once, logged, and cleared from
  // inside its own callback.
  standin.FinishTasks(-200361);
  int result = 0;
  // The assignment inside the lambda keeps the status for the next check.
  ASSERT_TRUE(test::PollUntil([&] { return (result = daq.GetVibration(spans, 0, 16)) < 0; }));
  EXPECT_EQ(result, -200361);
  // This text has DAQmxGetErrorString's form with the finish status; gLastError is never set to
  // -200361, so the extended-error function could not have given it.
  EXPECT_TRUE(test::PollUntil([&] {
    return test::ReadBytes(folder / "NIcDaq.txt").find("VibrationTaskCompleted        :Stand-in error -200361") !=
           std::string::npos;
  }));
  // configured() goes false once the back end clears the task inside its done callback. There
  // StopThread detaches the calling thread instead of joining itself.
  EXPECT_TRUE(test::PollUntil([&] { return !daq.configured(); }));
}

TEST(VendorBackend, StopsEveryTaskOnShutdown) {
  LibraryPath path(KELVORA_DAQMX_STANDIN);
  Standin standin;
  std::string whyNot;
  auto backend = LoadVendorBackend(whyNot);
  ASSERT_TRUE(backend) << whyNot;
  test::TempFolder folder;
  {
    DaqSystem daq(std::move(backend), (folder / "NIcDaq.txt").string());
    ASSERT_TRUE(daq.SetVibrationDevice(0, "SimMod1"));
    ASSERT_TRUE(daq.SetOutputDevice("SimMod5"));
    daq.RequestConfigure();
    ASSERT_TRUE(test::PollUntil([&] { return daq.configured(); }));
  }
  // Leaving the scope above destroyed DaqSystem. The vibration task is stopped and cleared before
  // 0 V is written to the output, and only then is task #1 stopped and cleared.
  EXPECT_TRUE(InOrder(standin.Calls(), {"DAQmxStopTask #2", "DAQmxClearTask #2", "DAQmxWriteAnalogF64 #1 1 1 10 0 0",
                                        "DAQmxStopTask #1", "DAQmxClearTask #1"}));
}

TEST(VendorBackend, SaysWhyTheLibraryCannotBeUsed) {
  struct Case {
    const char* path;
    unsigned major;
    const char* reason;
  };
  // Only a part of each reason is matched, since the loader's own error text follows the colon.
  // libm.so.6 loads but lacks DAQmxCreateTask. The Standin object always opens
  // KELVORA_DAQMX_STANDIN, so its version 8.2.1 matters only in the last case.
  for (const Case c : {Case{nullptr, 21, "libnidaqmx.so could not be loaded: "},
                       Case{"/nonexistent/libdaq.so", 21, "/nonexistent/libdaq.so could not be loaded: "},
                       Case{"libm.so.6", 21, "libm.so.6 lacks the function DAQmxCreateTask"},
                       Case{KELVORA_DAQMX_STANDIN, 8, "is version 8.2.1; version 9 or later is needed"}}) {
    LibraryPath path(c.path);
    Standin standin;
    standin.SetVersion(c.major, 2, 1);
    std::string whyNot;
    EXPECT_EQ(LoadVendorBackend(whyNot), nullptr) << c.reason;
    EXPECT_NE(whyNot.find(c.reason), std::string::npos) << whyNot;
  }
  // The last LibraryPath has unset the variable, so the default name is reported.
  EXPECT_EQ(VendorLibraryPath(), "libnidaqmx.so");
}

}  // namespace
}  // namespace kelvora::daq
