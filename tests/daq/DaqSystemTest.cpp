// The measurement object over a scripted back end: what it asks of the library and in
// which order, how blocks reach the readers, how errors are reported and logged.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <regex>
#include <thread>

#include "daq/DaqLog.h"
#include "daq/DaqSystem.h"
#include "daq/FakeDaqBackend.h"
#include "platform/Text.h"
#include "support/PollUntil.h"
#include "support/TempFolder.h"

namespace kelvora::daq {
namespace {

using namespace std::chrono_literals;
using platform::FormatC;
using test::FakeDaqBackend;

// The device names the fake back end reports; tests expect the same list from deviceList() and in
// the report.
const char* const kDevices = "Mod1, Mod2, Mod3, Mod4, Mod5";

// Counts calls that begin with prefix; rfind from position 0 can only match at the start.
int Count(const std::vector<std::string>& calls, const std::string& prefix) {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                        [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

// Each test builds a DaqSystem over a scripted FakeDaqBackend that logs to NIcDaq.txt in a
// temporary folder. fake points into the back end the system owns, and journal records the calls
// made on it.
class DaqSystemTest : public ::testing::Test {
 public:
  DaqSystemTest() { Start(kDevices); }

  // Also used by tests that need another device list or a fresh system for each case.
  void Start(const std::string& devices) {
    // The old system is destroyed first, so its shutdown runs while it still has its own back end,
    // before fake and journal move to the new one.
    daq.reset();
    auto backend = std::make_unique<FakeDaqBackend>(devices);
    fake = backend.get();
    journal = fake->journal();
    daq = std::make_unique<DaqSystem>(std::move(backend), (folder / "NIcDaq.txt").string());
  }

  // The usual bench: two accelerometer modules, thermocouples, output and inputs.
  void SetUpDevices() {
    ASSERT_TRUE(daq->SetVibrationDevice(0, "Mod1"));
    ASSERT_TRUE(daq->SetVibrationDevice(1, "Mod2"));
    ASSERT_TRUE(daq->SetTemperatureDevice("Mod3"));
    ASSERT_TRUE(daq->SetDigitalDevice("Mod4"));
    ASSERT_TRUE(daq->SetOutputDevice("Mod5"));
  }

  void Configure() {
    daq->RequestConfigure();
    // RequestConfigure only asks for a configuration, so the test polls until configured() is true
    // and prints the log if it never becomes true.
    ASSERT_TRUE(kelvora::test::PollUntil([&] { return daq->configured(); })) << LogText();
  }

  std::string LogText() const { return kelvora::test::ReadBytes(folder / "NIcDaq.txt"); }
  // Tasks are found by a channel they own, because their handle numbers grow with each
  // configuration.
  TaskHandle VibrationTask() const { return fake->TaskWithChannel("Mod1/ai0"); }
  TaskHandle TemperatureTask() const { return fake->TaskWithChannel("Mod3/ai0"); }

  kelvora::test::TempFolder folder;
  FakeDaqBackend* fake = nullptr;
  std::shared_ptr<test::CallJournal> journal;
  std::unique_ptr<DaqSystem> daq;
};

TEST_F(DaqSystemTest, ConfiguresOutputVibrationTemperatureAndInputsInOrderWithTheirSettings) {
  SetUpDevices();
  daq->SetIepe(1, true);  // Mod1/ai1
  daq->SetIepe(4, true);  // Mod2/ai0
  daq->SetThermocoupleType(2);
  Configure();

  // Expected calls in order: the output task t1 first, then both accelerometer modules are reset
  // and their eight channels built in t2, then the thermocouples in t3 and the digital port in t4.
  std::vector<std::string> expected = {"ResetDevice Mod5", "CreateTask t1", "CreateAOVoltageChan t1 Mod5/ao0 -10 10 10348",
                                       "StartTask t1", "ResetDevice Mod1", "ResetDevice Mod2", "CreateTask t2"};
  for (int d = 0; d < 2; ++d) {
    for (int c = 0; c < 4; ++c) {
      const std::string ch = FormatC("Mod%d/ai%d", d + 1, c);
      expected.push_back("CreateAIVoltageChan t2 " + ch + " 12529 -5 5 10348");
      // Index 4 * module + channel picks the two IEPE channels set above. Those get coupling and
      // three excitation settings ending with 0.002, while the others get two settings only.
      if (4 * d + c == 1 || 4 * d + c == 4) {
        expected.push_back("SetAICoupling t2 " + ch + " 10045");
        expected.push_back("SetAIExcitSrc t2 " + ch + " 10200");
        expected.push_back("SetAIExcitVoltageOrCurrent t2 " + ch + " 10134");
        expected.push_back("SetAIExcitVal t2 " + ch + " 0.002");
      } else {
        expected.push_back("SetAICoupling t2 " + ch + " 10050");
        expected.push_back("SetAIExcitSrc t2 " + ch + " 10230");
      }
    }
  }
  // The buffer holds two 65536-sample blocks, and the sample event is registered per block.
  for (const char* call : {"CfgSampClkTiming t2 'OnboardClock' 51200 10280 10123 131072",
                           "RegisterEveryNSamplesEvent t2 1 65536", "RegisterDoneEvent t2", "StartTask t2",
                           "ResetDevice Mod3", "CreateTask t3"})
    expected.push_back(call);
  for (int c = 0; c < 16; ++c) {
    const std::string ch = FormatC("Mod3/ai%d", c);
    // Thermocouple index 2 gives the -200..1372 range on all 16 channels.
    expected.push_back("CreateAIThrmcplChan t3 " + ch + " -200 1372 10143 10073 10200 0");
    expected.push_back("SetAIAutoZeroMode t3 " + ch + " 10164");
    expected.push_back("SetAIADCTimingMode t3 " + ch + " 10195");
  }
  // The temperature task samples at 0.98 S/s into a 2000-sample buffer, with its sample event
  // every 2 samples.
  for (const char* call : {"CfgSampClkTiming t3 '' 0.98 10280 10123 2000", "RegisterEveryNSamplesEvent t3 1 2",
                           "RegisterDoneEvent t3", "StartTask t3", "ResetDevice Mod4", "CreateTask t4",
                           "CreateDIChan t4 Mod4/port0 1", "StartTask t4"})
    expected.push_back(call);
  EXPECT_EQ(journal->Actions(), expected);

  // 65536 samples at 51200 S/s last 65536 / 51200 = 1.28 s.
  EXPECT_EQ(daq->vibrationBlockSize(), 65536);
  EXPECT_DOUBLE_EQ(daq->vibrationRate(), 51200.0);
  EXPECT_DOUBLE_EQ(daq->vibrationBlockSeconds(), 1.28);
  EXPECT_TRUE(daq->vibrationCounters().running);
  EXPECT_TRUE(daq->temperatureCounters().running);

  // The success is logged with the report, which reads the channels' settings back.
  const std::string log = LogText();
  // The report numbers channels from zero, so CH1 is Mod1/ai1, the channel set to IEPE, and CH2 is
  // a plain channel.
  EXPECT_NE(log.find(" : Configure                     :Vibration Task\n"), std::string::npos) << log;
  EXPECT_NE(log.find("CH1:\tCoupling:\tAC\tExcitation Source\tInternal\t\n"), std::string::npos) << log;
  EXPECT_NE(log.find("CH2:\tCoupling:\tDC\tExcitation Source\tNone\t\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Clock Source:\tOnboardClock\n"), std::string::npos) << log;
}

TEST_F(DaqSystemTest, ReconfiguringStopsEveryTaskFirstAndShutdownLeavesTheOutputAtZero) {
  SetUpDevices();
  Configure();
  journal->Clear();
  Configure();
  // A new request ends the settling pause at once, and stops the old tasks first.
  const auto calls = journal->Actions();
  // The first nine calls stop and clear vibration, then temperature, then write 0 V before
  // clearing the output, then clear the digital task.
  const std::vector<std::string> stops(calls.begin(), calls.begin() + 9);
  EXPECT_EQ(stops, (std::vector<std::string>{"StopTask t2", "ClearTask t2", "StopTask t3", "ClearTask t3",
                                             "WriteAnalogF64 t1 1 1 10 0 0", "StopTask t1", "ClearTask t1",
                                             "StopTask t4", "ClearTask t4"}));

  journal->Clear();
  const auto before = std::chrono::steady_clock::now();
  daq.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s) << "shutdown must not wait out the 10 s settling pause";
  const auto last = journal->Actions();
  // Handles keep counting across configurations, so the second output task is t5. Shutdown clears
  // all four tasks and writes zero to the output once.
  EXPECT_EQ(Count(last, "ClearTask"), 4);
  EXPECT_EQ(Count(last, "WriteAnalogF64 t5 1 1 10 0 0"), 1);
}

TEST_F(DaqSystemTest, BufferLengthIsWholeBlocksCoveringTheLibrarysMinimum) {
  struct Case {
    double rate;
    int block;
    std::uint64_t samples;
  };
  ASSERT_TRUE(daq->SetVibrationDevice(0, "Mod1"));
  // Each expected length is the fewest whole blocks that reach the library's minimum. At 5000 S/s,
  // nine blocks of 1024 (9216) fall short and ten give 10240. At 10001 S/s a 3000-sample block
  // needs 34 blocks (102000), where 10000 S/s needed only 4 (12000). One block of 100000 at 25600
  // S/s is already enough.
  for (const Case c : {Case{51200, 65536, 131072}, Case{5000, 1024, 10240}, Case{10000, 3000, 12000},
                       Case{10001, 3000, 102000}, Case{25600, 100000, 100000}}) {
    EXPECT_EQ(VibrationBufferSamples(c.rate, c.block), c.samples) << c.rate << " " << c.block;
    journal->Clear();
    daq->SetVibrationRequest(c.rate, c.block);
    Configure();
    // The expected call uses the current task's handle and prints the rate with %g, so 51200
    // appears as 51200.
    const std::string timing = FormatC("CfgSampClkTiming t%llu 'OnboardClock' %g 10280 10123 %llu",
                                       static_cast<unsigned long long>(VibrationTask()), c.rate,
                                       static_cast<unsigned long long>(c.samples));
    EXPECT_EQ(Count(journal->Actions(), timing), 1) << timing;
    EXPECT_EQ(daq->vibrationBlockSize(), c.block);
  }
}

TEST_F(DaqSystemTest, RequestsThatAreNotPositiveAreIgnored) {
  ASSERT_TRUE(daq->SetVibrationDevice(0, "Mod1"));
  // A zero rate, a zero block and a NaN rate are each ignored, so the defaults stay after
  // configuring.
  daq->SetVibrationRequest(0.0, 1024);
  daq->SetVibrationRequest(5000.0, 0);
  daq->SetVibrationRequest(NAN, 1024);
  Configure();
  EXPECT_EQ(daq->vibrationBlockSize(), DaqSystem::kDefaultVibrationBlock);
  EXPECT_DOUBLE_EQ(daq->vibrationRate(), DaqSystem::kDefaultVibrationRate);
}

TEST_F(DaqSystemTest, FailedConfigurationIsLoggedAndRetriedUntilItSucceeds) {
  SetUpDevices();
  // The injected error hits one CfgSampClkTiming call. The retry then sets timing on both the
  // vibration and temperature tasks, which makes three calls in all.
  fake->FailCall("CfgSampClkTiming", -200077);
  Configure();
  const auto calls = journal->Actions();
  EXPECT_EQ(Count(calls, "CfgSampClkTiming"), 3) << "vibration failed once, then both tasks";
  EXPECT_TRUE(daq->vibrationCounters().running);
  const std::string log = LogText();
  EXPECT_NE(log.find(" : ConfigureVibration            :Fake error -200077 in CfgSampClkTiming\n"),
            std::string::npos)
      << log;
  // The failure is also logged with the status report. Its context ends in a newline, so the
  // report starts on its own line with Vibration Task.
  EXPECT_NE(log.find(" : Configure::ConfigureVibration\n:Vibration Task\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Status:\tTask not started!\n"), std::string::npos) << log;
}

TEST_F(DaqSystemTest, EachTaskFailsItsOwnStepAndIsClearedBeforeTheRetry) {
  struct Case {
    const char* call;
    const char* context;
  };
  for (const Case c : {Case{"CreateAOVoltageChan", "Configure::ConfigureAnalogOutput\n"},
                       Case{"CreateAIThrmcplChan", "Configure::ConfigureTemperature\n"},
                       Case{"CreateDIChan", "Configure::ConfigureDigitalInputs\n"}}) {
    // Each case gets a fresh system and fake, so the failure injected for one call does not carry
    // over to the next.
    Start(kDevices);
    SetUpDevices();
    fake->FailCall(c.call, -50103);
    Configure();
    EXPECT_NE(LogText().find(std::string(" : ") + c.context + ":Vibration Task"), std::string::npos) << c.call;
    // The failed task was stopped and cleared before the next attempt built it again.
    const auto calls = journal->Actions();
    const auto failed = std::find_if(calls.begin(), calls.end(),
                                     [&](const std::string& s) { return s.rfind(c.call, 0) == 0; });
    ASSERT_NE(failed, calls.end());
    // The task handle is the second word of the journal entry, e.g. t1 in CreateAOVoltageChan t1
    // Mod5/ao0 ....
    const std::string task = failed->substr(failed->find(' ') + 1, failed->find(' ', failed->find(' ') + 1) -
                                                                      failed->find(' ') - 1);
    // Counting from the failed call onward, its task is cleared exactly once before being built
    // again.
    EXPECT_EQ(std::count(failed, calls.end(), "ClearTask " + task), 1) << c.call;
    // Removing the log keeps the next case from matching lines written by this one.
    std::filesystem::remove(folder / "NIcDaq.txt");
  }
}

TEST_F(DaqSystemTest, CallbackFindingTheBufferBusyCountsAMissedBlockAndLogsIt) {
  struct Case {
    const char* name;
    std::function<TaskHandle(DaqSystemTest&)> task;
    std::function<TaskCounters(DaqSystem&)> counters;
    const char* line;
  };
  for (const Case& c :
       {Case{"vibration", [](DaqSystemTest& t) { return t.VibrationTask(); },
             [](DaqSystem& d) { return d.vibrationCounters(); },
             " : ReadVibrationData             :Timeout in ReadVibrationData;\n"},
        Case{"temperature", [](DaqSystemTest& t) { return t.TemperatureTask(); },
             [](DaqSystem& d) { return d.temperatureCounters(); },
             " : ReadTemperatureData           :Timeout in ReadTemperatureData;\n"}}) {
    Start(kDevices);
    SetUpDevices();
    Configure();
    const TaskHandle task = c.task(*this);
    // The first callback holds the buffer's lock while its read is held up.
    fake->HoldNextRead();
    // The first callback runs on its own thread and stops inside its read. The second callback,
    // fired while the first is held, finds the buffer busy and counts a miss without waiting.
    std::thread first([&] { fake->FireSamples(task); });
    fake->WaitUntilReadHeld();
    fake->FireSamples(task);
    EXPECT_EQ(c.counters(*daq).missed, 1) << c.name;
    fake->ReleaseRead();
    first.join();
    // Once released, the held read completes, so one block was received and one was missed.
    EXPECT_EQ(c.counters(*daq).received, 1) << c.name;
    EXPECT_NE(LogText().find(c.line), std::string::npos) << LogText();
    EXPECT_NE(daq->StatusReport().find("Blocks Missed:\t1\n"), std::string::npos) << c.name;
    std::filesystem::remove(folder / "NIcDaq.txt");
  }
}

TEST_F(DaqSystemTest, GetVibrationCopiesTheNewestBlockByTheChannelRules) {
  SetUpDevices();
  // Eight-sample blocks at 1000 S/s keep the copies small enough to check every sample.
  daq->SetVibrationRequest(1000.0, 8);
  Configure();
  struct Case {
    int first, limit;
    std::size_t length;
    int firstFilled, lastFilled;  // destinations that receive channels 0, 1, ...
    std::size_t copied;           // samples copied into each
  };
  // Destination d receives channel d - first, limited to destinations from 0 up to, but not
  // including, the smaller of limit and the span count. Each destination gets min(length, 8)
  // samples. For first -2 and limit 3, destinations 0..2 receive channels 2..4. With length 20
  // only the block's 8 samples are copied, and the rest stay at -1.
  for (const Case c : {Case{0, 16, 8, 0, 15, 8}, Case{2, 5, 8, 2, 4, 8}, Case{0, 16, 5, 0, 15, 5},
                       Case{8, 16, 20, 8, 15, 8}, Case{0, 40, 8, 0, 15, 8}, Case{-2, 3, 8, 0, 2, 8}}) {
    // Each case fires a new block, so GetVibration returns 1 once and then 0 until the next block
    // arrives.
    fake->FireSamples(VibrationTask());
    std::vector<std::vector<float>> buffers(16, std::vector<float>(c.length, -1.0f));
    std::vector<std::span<float>> dest(buffers.begin(), buffers.end());
    ASSERT_EQ(daq->GetVibration(dest, c.first, c.limit), 1);
    for (int d = 0; d < 16; ++d) {
      for (std::size_t j = 0; j < c.length; ++j) {
        const bool filled = d >= c.firstFilled && d <= c.lastFilled && j < c.copied;
        // The two modules fill channels 0..7; the rest of the block reads 0.
        const int channel = d - c.first;
        const float sample =
            channel < 8 ? static_cast<float>(FakeDaqBackend::VoltageSample(channel, static_cast<int>(j))) : 0.0f;
        const float want = filled ? sample : -1.0f;
        ASSERT_EQ(buffers[d][j], want) << "first " << c.first << " limit " << c.limit << " dest " << d << "[" << j
                                       << "]";
      }
    }
    EXPECT_EQ(daq->GetVibration(dest, c.first, c.limit), 0) << "a block is handed over once";
  }
  // Six blocks arrived and six were read, one of each per case.
  EXPECT_EQ(daq->vibrationCounters().read, 6);
  EXPECT_EQ(daq->vibrationCounters().received, 6);
}

TEST_F(DaqSystemTest, GetTemperatureGivesEachChannelsSecondSample) {
  SetUpDevices();
  Configure();
  std::vector<float> dest(16, -1.0f);
  EXPECT_EQ(daq->GetTemperature(dest, 4, 16), 0) << "nothing arrived yet";
  fake->FireSamples(TemperatureTask());
  // Destination d takes sample 1 of channel d - 4, so destinations 0..3 keep -1 and channels 0..11
  // fill destinations 4..15.
  ASSERT_EQ(daq->GetTemperature(dest, 4, 16), 1);
  for (int d = 0; d < 16; ++d)
    EXPECT_EQ(dest[d], d < 4 ? -1.0f : static_cast<float>(FakeDaqBackend::TemperatureSample(d - 4, 1))) << d;
  EXPECT_EQ(daq->GetTemperature(dest, 4, 16), 0);
}

TEST_F(DaqSystemTest, SetDCOutputWritesOnlyInRangeAndDropsTheTaskWhenWritingFails) {
  SetUpDevices();
  Configure();
  struct Case {
    double volts;
    int result;
    bool written;
  };
  // Only values from -10 to 10 V, both ends included, are written and return 1. Out-of-range and
  // NaN values return 0 without any library call.
  for (const Case c : {Case{10.5, 0, false}, Case{-10.5, 0, false}, Case{NAN, 0, false}, Case{10.0, 1, true},
                       Case{-10.0, 1, true}, Case{2.5, 1, true}}) {
    journal->Clear();
    EXPECT_EQ(daq->SetDCOutput(c.volts), c.result) << c.volts;
    EXPECT_EQ(Count(journal->Actions(), FormatC("WriteAnalogF64 t1 1 1 10 0 %g", c.volts)), c.written ? 1 : 0)
        << c.volts;
    if (!c.written) {
      EXPECT_TRUE(journal->Actions().empty()) << c.volts;
    }
  }
  // A failed write returns -1, logs the library's text and clears the output task. After that,
  // SetDCOutput returns 0 and makes no calls.
  fake->FailCall("WriteAnalogF64", -200000);
  EXPECT_EQ(daq->SetDCOutput(1.0), -1);
  EXPECT_NE(LogText().find(" : setDCOutput                   :Fake error -200000 in WriteAnalogF64\n"),
            std::string::npos);
  EXPECT_EQ(Count(journal->Actions(), "ClearTask t1"), 1);
  journal->Clear();
  EXPECT_EQ(daq->SetDCOutput(1.0), 0) << "no output task any more";
  EXPECT_TRUE(journal->Actions().empty());
}

TEST_F(DaqSystemTest, GetDigitalReadsOneWordOfThePort) {
  SetUpDevices();
  std::uint32_t word = 0;
  EXPECT_EQ(daq->GetDigital(word), 0) << "not configured yet";
  Configure();
  fake->SetDigitalWord(0x5A);
  EXPECT_EQ(daq->GetDigital(word), 1);
  EXPECT_EQ(word, 0x5Au);
  EXPECT_EQ(Count(journal->All(), "ReadDigitalU32 t4 1 10 0 1"), 1);
}

TEST_F(DaqSystemTest, AnErrorIsReportedOnceToTheNextReader) {
  SetUpDevices();
  Configure();
  std::vector<std::vector<float>> buffers(16, std::vector<float>(8));
  std::vector<std::span<float>> spans(buffers.begin(), buffers.end());
  std::vector<float> temperatures(16);
  std::uint32_t word = 0;
  struct Case {
    const char* name;
    std::function<void(DaqSystemTest&)> cause;
    std::function<int()> read;
    int code;
    const char* logged;
  };
  // Each case causes one error. The next matching reader returns its code once and 0 after that.
  // The cases run in order on the same system.
  for (const Case& c : std::vector<Case>{
           {"vibration read", [](DaqSystemTest& t) { t.fake->FailCall("ReadAnalogF64", -200279);
                                                     t.fake->FireSamples(t.VibrationTask()); },
            [&] { return daq->GetVibration(spans, 0, 16); }, -200279, " : ReadVibrationData             :Fake"},
           {"temperature read", [](DaqSystemTest& t) { t.fake->FailCall("ReadAnalogF64", -200019);
                                                       t.fake->FireSamples(t.TemperatureTask()); },
            [&] { return daq->GetTemperature(temperatures, 0, 16); }, -200019,
            " : ReadTemperatureData           :Fake"},
           {"digital read", [](DaqSystemTest& t) { t.fake->FailCall("ReadDigitalU32", -200474); },
            [&] { return daq->GetDigital(word); }, -200474, " : GetDigital                    :Fake"},
           {"vibration task ended", [](DaqSystemTest& t) { t.fake->FireDone(t.VibrationTask(), -200361); },
            [&] { return daq->GetVibration(spans, 0, 16); }, -200361,
            " : VibrationTaskCompleted        :Fake error -200361\n"},
           {"temperature task ended", [](DaqSystemTest& t) { t.fake->FireDone(t.TemperatureTask(), -200361); },
            [&] { return daq->GetTemperature(temperatures, 0, 16); }, -200361,
            " : TemperatureTaskCompleted      :Fake error -200361\n"}}) {
    c.cause(*this);
    EXPECT_EQ(c.read(), c.code) << c.name;
    EXPECT_EQ(c.read(), 0) << c.name;
    EXPECT_NE(LogText().find(c.logged), std::string::npos) << c.name << "\n" << LogText();
  }
  EXPECT_FALSE(daq->configured()) << "a task that ended with an error";
}

// A done event with code 0 or a positive code is only logged; the task keeps running and the
// system stays configured.
TEST_F(DaqSystemTest, DoneWithoutErrorIsOnlyLogged) {
  SetUpDevices();
  Configure();
  fake->FireDone(VibrationTask(), 0);
  fake->FireDone(VibrationTask(), 200010);
  EXPECT_NE(LogText().find(" : VibrationTaskCompleted        :Normal Completion\n"), std::string::npos);
  EXPECT_NE(LogText().find(" : VibrationTaskCompleted        :Fake error 200010\n"), std::string::npos);
  EXPECT_TRUE(daq->vibrationCounters().running);
  EXPECT_TRUE(daq->configured());
}

TEST_F(DaqSystemTest, WithoutDevicesTheReportSaysTaskNotStarted) {
  // With no devices chosen, configuring makes no library calls and every task reports Task not
  // started!.
  Configure();
  EXPECT_EQ(journal->Actions(), std::vector<std::string>{}) << "nothing to configure";
  EXPECT_EQ(daq->StatusReport(),
            "Vibration Task\nBlocks Received:\t0\nBlocks Missed:\t0\nBlocks Read:\t0\n"
            "Status:\tTask not started!\nLast Error:\t0: \n"
            "\n\nTemperature Task\nBlocks Received:\t0\nBlocks Missed:\t0\nBlocks Read:\t0\nTask not started!"
            "\n\nOutput Task\n\nOutputs\nTask not started!"
            "\n\nDigital Inputs\nTask not started!"
            "\nNIDaqMX Version: 21.3.0\n"
            "\nAvailable Devices: Mod1, Mod2, Mod3, Mod4, Mod5\n");
  // Without a vibration task the block length is 0 s, and temperature reads and output writes
  // return 0.
  EXPECT_EQ(daq->vibrationBlockSeconds(), 0.0);
  std::vector<float> dest(16);
  EXPECT_EQ(daq->GetTemperature(dest, 0, 16), 0);
  EXPECT_EQ(daq->SetDCOutput(1.0), 0);
}

TEST_F(DaqSystemTest, RunningTasksShowInTheReport) {
  SetUpDevices();
  Configure();
  const std::string report = daq->StatusReport();
  for (const char* part : {"Status:\tRunning\nSample Rate:\t51200.000000\nBlock Size:\t65536\n"
                           "Clock Source:\tOnboardClock\nTimebase Divisor:\t1\nSampTimingType:\t10388\n",
                           "CH7:\tCoupling:\tDC\tExcitation Source\tNone\t\nLast Error:\t0: \n",
                           "Temperature Task:\tRunning\nSample Rate:\t0.980000\nLast Error:\t\n",
                           "\n\nOutput Task\n\nOutputs\nOutput Task:\tRunning\nLast Error:\t\n",
                           "\n\nDigital Inputs\nOutput Task:\tRunning\nLast Error:\t\n"})
    EXPECT_NE(report.find(part), std::string::npos) << part << "\n---\n" << report;
  EXPECT_EQ(report.find("CH8:"), std::string::npos) << "two modules, eight channels";
}

TEST_F(DaqSystemTest, DeviceSettersAcceptOnlyListedNames) {
  // Setters take only exact names from the device list, or an empty name. Vibration slots run from
  // 0 to 3, so 4 and -1 are refused.
  EXPECT_TRUE(daq->devicesPresent());
  EXPECT_EQ(daq->deviceList(), kDevices);
  EXPECT_TRUE(daq->SetVibrationDevice(3, "Mod2"));
  EXPECT_TRUE(daq->SetVibrationDevice(3, ""));
  EXPECT_FALSE(daq->SetVibrationDevice(3, "Mod9"));
  EXPECT_FALSE(daq->SetVibrationDevice(4, "Mod1"));
  EXPECT_FALSE(daq->SetVibrationDevice(-1, "Mod1"));
  EXPECT_FALSE(daq->SetTemperatureDevice("Mod"));
  EXPECT_FALSE(daq->SetDigitalDevice("Mod1, Mod2"));
  EXPECT_FALSE(daq->SetOutputDevice("mod1"));
  EXPECT_TRUE(daq->SetOutputDevice(""));

  // With an empty device list nothing is present and Mod1 is refused.
  Start("");
  EXPECT_FALSE(daq->devicesPresent());
  EXPECT_FALSE(daq->SetTemperatureDevice("Mod1"));
}

TEST_F(DaqSystemTest, ADeviceSharedByTwoTasksIsResetOnce) {
  ASSERT_TRUE(daq->SetVibrationDevice(0, "Mod1"));
  ASSERT_TRUE(daq->SetOutputDevice("Mod1"));
  ASSERT_TRUE(daq->SetDigitalDevice("Mod1"));
  Configure();
  // Mod1 serves vibration, output and digital inputs but is reset only once.
  EXPECT_EQ(Count(journal->Actions(), "ResetDevice Mod1"), 1);
}

TEST(ThermocoupleTypes, IndexSelectsTypeAndRangeAndAnythingElseIsTypeT) {
  struct Case {
    int index;
    std::int32_t type;
    double min, max;
  };
  // Indexes 0..7 choose types E, J, K, R, S, T, N and B with their ranges. Any other index, such
  // as 8 or -1, falls back to type T with -200..400.
  for (const Case c : {Case{0, daqmx::kTypeE, -200, 1000}, Case{1, daqmx::kTypeJ, -210, 1200},
                       Case{2, daqmx::kTypeK, -200, 1372}, Case{3, daqmx::kTypeR, -50, 1768},
                       Case{4, daqmx::kTypeS, -50, 1768}, Case{5, daqmx::kTypeT, -200, 400},
                       Case{6, daqmx::kTypeN, -200, 1300}, Case{7, daqmx::kTypeB, 250, 1800},
                       Case{8, daqmx::kTypeT, -200, 400}, Case{-1, daqmx::kTypeT, -200, 400}}) {
    const ThermocoupleType t = ThermocoupleTypeForIndex(c.index);
    EXPECT_EQ(t.value, c.type) << c.index;
    EXPECT_EQ(t.min, c.min) << c.index;
    EXPECT_EQ(t.max, c.max) << c.index;
  }
}

TEST_F(DaqSystemTest, ThermocoupleIndexFiveConfiguresTypeT) {
  SetUpDevices();
  // The later call replaces the earlier one, so the channels are built with type T's -200..400
  // range.
  daq->SetThermocoupleType(2);
  daq->SetThermocoupleType(5);
  Configure();
  EXPECT_EQ(Count(journal->Actions(), "CreateAIThrmcplChan t3 Mod3/ai15 -200 400 10143 10086 10200 0"), 1);
}

TEST_F(DaqSystemTest, ColdJunctionTemperaturesWhileTheTaskRuns) {
  // Before configuration the cold-junction values are NaN; while the task runs, channel c reads
  // the fake's 23 + 0.25 * c.
  auto before = daq->ColdJunctionTemperatures();
  EXPECT_TRUE(std::isnan(before[0]));
  SetUpDevices();
  Configure();
  const auto cjc = daq->ColdJunctionTemperatures();
  for (int c = 0; c < kTemperatureChannels; ++c) EXPECT_DOUBLE_EQ(cjc[c], 23.0 + 0.25 * c) << c;
}

TEST_F(DaqSystemTest, ErrorTextComesFromTheLibrary) {
  EXPECT_EQ(daq->ErrorText(-200279), "Fake error -200279");
}

TEST(DaqLogLine, FormatsDateTimeMillisecondsAndPaddedContext) {
  std::tm t{};
  // tm_year counts from 1900 and tm_mon from 0, so month 2 prints as 03.
  t.tm_year = 2026 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 4;
  t.tm_hour = 5;
  t.tm_min = 6;
  t.tm_sec = 7;
  // The hour is padded with a space to two digits, milliseconds with zeros to three, and the
  // context with spaces to 30 characters. A longer context is kept whole, with the colon right
  // after it.
  EXPECT_EQ(FormatDaqLogLine(t, 8, "Configure", "done"),
            "2026-03-04  5:06:07 008 : Configure                     :done\n");
  t.tm_hour = 23;
  EXPECT_EQ(FormatDaqLogLine(t, 999, "A context longer than thirty characters", "x"),
            "2026-03-04 23:06:07 999 : A context longer than thirty characters:x\n");
}

TEST_F(DaqSystemTest, LogAppendsOneLinePerCallOnlyWhileLoggingIsOn) {
  daq->Log("Reset", "Vibration Timeout");
  daq->SetLogging(false);
  daq->Log("Reset", "not written");
  daq->SetLogging(true);
  daq->Log("Manual", "again");
  // Reset plus 25 spaces and Manual plus 24 spaces both fill 30 characters, and the line written
  // while logging was off must not appear.
  const std::regex line(R"(\d{4}-\d\d-\d\d [ \d]\d:\d\d:\d\d \d{3} : Reset {25}:Vibration Timeout
\d{4}-\d\d-\d\d [ \d]\d:\d\d:\d\d \d{3} : Manual {24}:again
)");
  EXPECT_TRUE(std::regex_match(LogText(), line)) << LogText();

  // A log's folder (a fresh state folder) is made by its first line.
  daq->SetLogPath((folder / "state" / "kelvora" / "NIcDaq.txt").string());
  daq->Log("Reset", "made");
  EXPECT_NE(kelvora::test::ReadBytes(folder / "state" / "kelvora" / "NIcDaq.txt").find(":made"), std::string::npos);

  // A log that cannot be written (its folder would be inside a file) costs nothing but the line.
  daq->SetLogPath((folder / "NIcDaq.txt" / "NIcDaq.txt").string());
  daq->Log("Reset", "lost");
  // An empty path loses the line too, and Log reports nothing.
  daq->SetLogPath("");
  daq->Log("Reset", "lost");
}

}  // namespace
}  // namespace kelvora::daq
