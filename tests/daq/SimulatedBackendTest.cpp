// The simulated measurement device: blocks paced by the run's clock, accelerometer
// volts at the set level, thermocouples that lag the air, the digital inputs file, the
// analog output, and the errors a wrong name gets.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numeric>

#include "PacedTask.h"
#include "daq/BackendErrors.h"
#include "daq/SimulatedBackend.h"
#include "platform/Clock.h"
#include "support/TempFolder.h"

namespace kelvora::daq {
namespace {

using std::chrono::milliseconds;
using test::PacedTask;

// Root of the mean of squares; an empty vector gives 0/0, which is NaN.
double Rms(const std::vector<double>& v) {
  return std::sqrt(std::inner_product(v.begin(), v.end(), v.begin(), 0.0) / static_cast<double>(v.size()));
}

class SimulatedBackendTest : public ::testing::Test {
 protected:
  // Every back end gets the fixture's virtual clock, so samples are due only when a test advances
  // it.
  SimulatedWorld World() {
    SimulatedWorld world;
    world.clock = &clock;
    return world;
  }
  platform::VirtualClock clock;
};

TEST_F(SimulatedBackendTest, BlocksArriveAtTheBlockRateOfTheRunsClock) {
  SimulatedBackend backend(World());
  // 2500 samples at 5000 per second: a block every half second; the buffer holds eight.
  PacedTask task(backend, {"SimDAQ1/ai0", "SimDAQ1/ai1"}, 5000.0, 2500, 20000);
  task.Start();

  clock.Advance(milliseconds(499));
  // Wall time for the back end's thread to deliver a block too early, if it would, before the
  // count is checked.
  std::this_thread::sleep_for(milliseconds(30));
  EXPECT_EQ(task.blocks(), 0) << "a block before its last sample was acquired";
  // The 500th millisecond completes sample 2500, the last of block one.
  clock.Advance(milliseconds(1));
  ASSERT_TRUE(task.WaitForBlocks(1));
  // Blocks 2 to 6 fall due at 1000, 1500, 2000, 2500 and 3000 ms.
  for (int k = 2; k <= 6; ++k) {
    clock.Advance(milliseconds(500));
    ASSERT_TRUE(task.WaitForBlocks(k)) << "block " << k;
  }
  std::this_thread::sleep_for(milliseconds(30));
  EXPECT_EQ(task.blocks(), 6) << "no block without the clock moving";

  // Ten blocks' time at once: the eight the buffer holds come, the oldest two are lost.
  clock.Advance(milliseconds(5000));
  // 20000 buffered samples hold 20000 / 2500 = 8 blocks, so 6 + 8 = 14.
  ASSERT_TRUE(task.WaitForBlocks(14));
  std::this_thread::sleep_for(milliseconds(30));
  // Checked again after a pause, so no ninth block from that jump arrives late.
  EXPECT_EQ(task.blocks(), 14);
  EXPECT_TRUE(task.readsOk());

  // The default accelerometer: 1 g RMS at 100 mV/g; the two inputs are not the same signal.
  const auto a = task.Block(5, 0), b = task.Block(5, 1);
  EXPECT_NEAR(Rms(a), 0.1, 0.02);
  EXPECT_NE(a, b);

  double rate = 0;
  std::string source;
  std::uint32_t divisor = 0;
  std::int32_t timing = 0;
  bool done = true;
  EXPECT_EQ(backend.GetSampClkRate(task.handle(), rate), 0);
  EXPECT_EQ(backend.GetSampClkSrc(task.handle(), source), 0);
  EXPECT_EQ(backend.GetSampClkTimebaseDiv(task.handle(), divisor), 0);
  EXPECT_EQ(backend.GetSampTimingType(task.handle(), timing), 0);
  EXPECT_EQ(backend.IsTaskDone(task.handle(), done), 0);
  EXPECT_EQ(rate, 5000.0);
  EXPECT_EQ(source, "OnboardClock");
  EXPECT_EQ(divisor, 2621u);
  EXPECT_EQ(timing, daqmx::kSampleClock);
  // A started task that has not been stopped is not done.
  EXPECT_FALSE(done);

  // Stopping returns although the virtual clock no longer moves.
  EXPECT_EQ(backend.StopTask(task.handle()), 0);
  EXPECT_EQ(backend.IsTaskDone(task.handle(), done), 0);
  EXPECT_TRUE(done);
  EXPECT_EQ(backend.WaitUntilTaskDone(task.handle(), 1000.0), 0);
}

// Ten blocks fall due at once, but clearing the task inside the first callback must stop the rest
// and leave the handle invalid.
TEST_F(SimulatedBackendTest, ACallbackMayClearItsOwnTask) {
  SimulatedBackend backend(World());
  TaskHandle task = 0;
  ASSERT_EQ(backend.CreateTask(task), 0);
  ASSERT_EQ(backend.CreateAIVoltageChan(task, "SimDAQ4/ai15", daqmx::kPseudoDiff, -5, 5, daqmx::kVolts), 0);
  ASSERT_EQ(backend.CfgSampClkTiming(task, "", 100.0, daqmx::kRising, daqmx::kContSamps, 1000), 0);
  std::atomic<int> calls{0};
  // Starts nonzero, so a 0 shows that ClearTask ran in the callback and succeeded.
  std::atomic<DaqStatus> cleared{1};
  ASSERT_EQ(backend.RegisterEveryNSamplesEvent(task, daqmx::kAcquiredIntoBuffer, 10, [&] {
    cleared = backend.ClearTask(task);
    ++calls;
  }), 0);
  ASSERT_EQ(backend.StartTask(task), 0);
  clock.Advance(milliseconds(1000));   // ten blocks due; the first callback ends the task
  ASSERT_TRUE(kelvora::test::PollUntil([&] { return calls.load() > 0; }));
  // Time for any later callback to show up before the count is checked.
  std::this_thread::sleep_for(milliseconds(30));
  EXPECT_EQ(calls.load(), 1);
  EXPECT_EQ(cleared.load(), 0);
  bool done = false;
  EXPECT_EQ(backend.IsTaskDone(task, done), backend_error::kInvalidTask);
}

TEST_F(SimulatedBackendTest, ThermocouplesFollowAStepOfTheAirWithALag) {
  // Atomic because the back end reads the air temperature on its own thread while the test changes
  // it.
  std::atomic<double> air{20.0};
  SimulatedWorld world = World();
  world.airTemperature = [&] { return air.load(); };
  SimulatedBackend backend(world);
  // Ten readings a second, one block a second.
  PacedTask task(backend, {"SimDAQ2/ai0", "SimDAQ2/ai7"}, 10.0, 10, 1000, PacedTask::Kind::Thermocouple);
  task.Start();
  clock.Advance(milliseconds(1000));
  ASSERT_TRUE(task.WaitForBlocks(1));
  // Before the step both inputs sit at the 20 °C air; channel 1 is SimDAQ2/ai7.
  for (double v : task.Block(0, 1)) EXPECT_NEAR(v, 20.0, 0.3);

  air = 80.0;
  const double tau = SimulatedBackend::kThermocoupleLagSeconds;
  for (int second = 1; second <= 30; ++second) {
    clock.Advance(milliseconds(1000));
    ASSERT_TRUE(task.WaitForBlocks(second + 1));
    const double last = task.Block(second, 0).back();
    // A first-order lag from 20 °C toward 80 °C: after one time constant 80 − 60/e, about 57.9 °C.
    const double expected = 80.0 - 60.0 * std::exp(-second / tau);
    EXPECT_NEAR(last, expected, 1.5) << "after " << second << " s";
  }
  EXPECT_GT(task.Block(1, 0).back(), 25.0);      // it moves at once...
  EXPECT_LT(task.Block(1, 0).back(), 45.0);      // ...but does not jump
  EXPECT_NEAR(task.Block(30, 0).back(), 80.0, 0.5);

  double coldJunction = 0;
  EXPECT_EQ(backend.GetColdJunctionTemperature(task.handle(), "SimDAQ2/ai7", coldJunction), 0);
  EXPECT_GT(coldJunction, 15.0);
  EXPECT_LT(coldJunction, 35.0);
}

TEST_F(SimulatedBackendTest, DigitalWordComesFromTheInputsFile) {
  kelvora::test::TempFolder folder;
  SimulatedWorld world = World();
  world.digitalInputsFile = (folder / "inputs.txt").string();
  SimulatedBackend backend(world);
  TaskHandle task = 0;
  ASSERT_EQ(backend.CreateTask(task), 0);
  ASSERT_EQ(backend.CreateDIChan(task, "SimDAQ3/port0", daqmx::kChanForAllLines), 0);
  ASSERT_EQ(backend.StartTask(task), 0);
  const auto word = [&] {
    // A nonzero preset, so a read that never writes the value cannot pass as 0.
    std::uint32_t value = 0xDEAD;
    std::int32_t read = 0;
    EXPECT_EQ(backend.ReadDigitalU32(task, 1, 10.0, daqmx::kGroupByChannel, &value, 1, read), 0);
    EXPECT_EQ(read, 1);
    return value;
  };
  struct Case { const char* text; std::uint32_t word; };
  // The inputs file has not been written yet.
  EXPECT_EQ(word(), 0u) << "no file: no input set";
  // Hex with CRLF, plain decimal, unparsable text (0) and a value without a newline; each write
  // replaces the file and the next read already sees it.
  for (const Case c : {Case{"0x15\r\n", 0x15}, Case{"7\n", 7}, Case{"garbage", 0}, Case{"65535", 0xFFFF}}) {
    kelvora::test::WriteBytes(folder / "inputs.txt", c.text);
    EXPECT_EQ(word(), c.word) << c.text;
  }
}

TEST_F(SimulatedBackendTest, AnalogOutputKeepsWhatItWasSent) {
  SimulatedBackend backend(World());
  TaskHandle task = 0;
  ASSERT_EQ(backend.CreateTask(task), 0);
  ASSERT_EQ(backend.CreateAOVoltageChan(task, "SimDAQ1/ao0", -10.0, 10.0, daqmx::kVolts), 0);
  // No value until something has been written to that output.
  EXPECT_FALSE(backend.LastOutput("SimDAQ1/ao0"));
  ASSERT_EQ(backend.StartTask(task), 0);
  std::int32_t written = 0;
  const double volts = 2.5, tooHigh = 10.5;
  EXPECT_EQ(backend.WriteAnalogF64(task, 1, true, 10.0, daqmx::kGroupByChannel, &volts, written), 0);
  EXPECT_EQ(written, 1);
  EXPECT_EQ(backend.LastOutput("SimDAQ1/ao0"), 2.5);
  // 10.5 V is outside the −10 to 10 V range given at creation: nothing is written and the last
  // output stays 2.5 V.
  EXPECT_EQ(backend.WriteAnalogF64(task, 1, true, 10.0, daqmx::kGroupByChannel, &tooHigh, written),
            backend_error::kValueOutOfRange);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(backend.LastOutput("SimDAQ1/ao0"), 2.5);
  EXPECT_FALSE(backend.LastOutput("SimDAQ1/ao1"));
}

TEST_F(SimulatedBackendTest, WrongNamesAndMisuseGetAClearError) {
  SimulatedBackend backend(World());
  std::string names;
  EXPECT_EQ(backend.GetSysDevNames(names), 0);
  EXPECT_EQ(names, "SimDAQ1, SimDAQ2, SimDAQ3, SimDAQ4");
  EXPECT_EQ(backend.ResetDevice("simdaq2"), 0) << "device names compare without case";

  TaskHandle task = 0;
  ASSERT_EQ(backend.CreateTask(task), 0);
  struct Case {
    const char* channel;
    DaqStatus status;
    const char* mentions;
  };
  // An unknown device names itself; an unlisted "Dev1" lists the known devices; ai16 is past ai0
  // to ai15; an output name is refused as an input; a bare channel points to the full name.
  for (const Case c : {Case{"SimDAQ9/ai0", backend_error::kUnknownDevice, "SimDAQ9"},
                       Case{"Dev1/ai0", backend_error::kUnknownDevice, "SimDAQ1, SimDAQ2, SimDAQ3, SimDAQ4"},
                       Case{"SimDAQ1/ai16", backend_error::kUnknownChannel, "ai0 to ai15"},
                       Case{"SimDAQ1/ao0", backend_error::kUnknownChannel, "SimDAQ1/ao0"},
                       Case{"ai0", backend_error::kUnknownChannel, "SimDAQ1/ai0"}}) {
    EXPECT_EQ(backend.CreateAIVoltageChan(task, c.channel, daqmx::kPseudoDiff, -5, 5, daqmx::kVolts), c.status)
        << c.channel;
    // The extended text holds the last error, so it is checked right after each failing call.
    const std::string text = backend.GetExtendedErrorInfo();
    EXPECT_NE(text.find(c.mentions), std::string::npos) << text;
    EXPECT_NE(text.find(backend.GetErrorString(c.status)), std::string::npos) << text;
  }
  EXPECT_EQ(backend.ResetDevice("SimDAQ5"), backend_error::kUnknownDevice);
  EXPECT_NE(backend.GetExtendedErrorInfo().find("SimDAQ5"), std::string::npos);

  // No channel has been added yet.
  EXPECT_EQ(backend.StartTask(task), backend_error::kNoChannels);
  ASSERT_EQ(backend.CreateAIVoltageChan(task, "SimDAQ1/ai0", daqmx::kPseudoDiff, -5, 5, daqmx::kVolts), 0);
  EXPECT_EQ(backend.CreateAIVoltageChan(task, "SimDAQ1/ai0", daqmx::kPseudoDiff, -5, 5, daqmx::kVolts),
            backend_error::kDuplicateChannel);
  // The task already has an analog input, so an output channel cannot join it.
  EXPECT_EQ(backend.CreateAOVoltageChan(task, "SimDAQ1/ao0", -10, 10, daqmx::kVolts), backend_error::kMixedChannels);
  EXPECT_EQ(backend.SetAICoupling(task, "SimDAQ1/ai0", daqmx::kAC), 0);
  std::int32_t coupling = 0;
  EXPECT_EQ(backend.GetAICoupling(task, "SimDAQ1/ai0", coupling), 0);
  EXPECT_EQ(coupling, daqmx::kAC);
  EXPECT_EQ(backend.GetAICoupling(task, "SimDAQ1/ai3", coupling), backend_error::kUnknownChannel);
  EXPECT_EQ(backend.CfgSampClkTiming(task, "", 1000, daqmx::kRising, 10178, 1000), backend_error::kBadTiming);
  // A rate of 0 is refused as bad timing.
  EXPECT_EQ(backend.CfgSampClkTiming(task, "", 0.0, daqmx::kRising, daqmx::kContSamps, 1000),
            backend_error::kBadTiming);
  double buffer[4] = {};
  std::int32_t read = 0;
  // Configured but never started, so a read is refused.
  EXPECT_EQ(backend.ReadAnalogF64(task, 1, 0, daqmx::kGroupByChannel, buffer, 4, read), backend_error::kTaskNotRunning);
  EXPECT_EQ(backend.ClearTask(task), 0);
  EXPECT_EQ(backend.StartTask(task), backend_error::kInvalidTask);
  // Status 0 maps to an empty error text.
  EXPECT_EQ(backend.GetErrorString(0), "");
}

}  // namespace
}  // namespace kelvora::daq
