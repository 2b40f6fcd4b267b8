// The measurement object over the simulated device, as a bench or a dry run uses it:
// every kind of input and the output, paced by the run's clock.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

#include "daq/BackendChoice.h"
#include "daq/DaqSystem.h"
#include "daq/SimulatedBackend.h"
#include "platform/Clock.h"
#include "support/PollUntil.h"
#include "support/TempFolder.h"

namespace kelvora::daq {
namespace {

using std::chrono::milliseconds;

TEST(SimulatedDaqSystem, ReadsEveryKindOfInputAndDrivesTheOutput) {
  kelvora::test::TempFolder folder;
  kelvora::test::WriteBytes(folder / "inputs.txt", "0x5\n");
  platform::VirtualClock clock;
  SimulatedWorld world;
  world.clock = &clock;
  world.airTemperature = [] { return 40.0; };
  world.digitalInputsFile = (folder / "inputs.txt").string();
  std::string notice;
  auto backend = MakeDaqBackend({"simulated", ""}, world, notice);
  auto* simulated = dynamic_cast<SimulatedBackend*>(backend.get());
  ASSERT_TRUE(simulated);

  DaqSystem daq(std::move(backend), (folder / "NIcDaq.txt").string());
  EXPECT_TRUE(daq.devicesPresent());
  EXPECT_TRUE(daq.SetVibrationDevice(0, "SimDAQ1"));
  EXPECT_FALSE(daq.SetVibrationDevice(1, "SimDAQ9")) << "a device the back end does not list";
  EXPECT_TRUE(daq.SetTemperatureDevice("SimDAQ2"));
  EXPECT_TRUE(daq.SetDigitalDevice("SimDAQ3"));
  EXPECT_TRUE(daq.SetOutputDevice("SimDAQ1"));
  daq.SetVibrationRequest(4096.0, 4096);   // one block a second
  daq.RequestConfigure();
  ASSERT_TRUE(kelvora::test::PollUntil([&] { return daq.configured(); }))
      << kelvora::test::ReadBytes(folder / "NIcDaq.txt");

  // Two vibration blocks and the first pair of thermocouple readings (0.98 per second).
  clock.Advance(milliseconds(2100));
  std::vector<std::vector<float>> channels(kVibrationChannels, std::vector<float>(4096));
  std::vector<std::span<float>> dest(channels.begin(), channels.end());
  ASSERT_TRUE(kelvora::test::PollUntil([&] { return daq.GetVibration(dest, 0, kVibrationChannels) == 1; }));
  const auto& x = channels[3];
  const double rms = std::sqrt(std::inner_product(x.begin(), x.end(), x.begin(), 0.0) / x.size());
  EXPECT_NEAR(rms, 0.1, 0.01) << "1 g RMS at 100 mV/g";

  std::vector<float> temperatures(kTemperatureChannels, -1.0f);
  ASSERT_TRUE(kelvora::test::PollUntil([&] { return daq.GetTemperature(temperatures, 0, kTemperatureChannels) == 1; }));
  for (float t : temperatures) EXPECT_NEAR(t, 40.0, 0.3);

  std::uint32_t word = 0;
  EXPECT_EQ(daq.GetDigital(word), 1);
  EXPECT_EQ(word, 5u);
  EXPECT_EQ(daq.SetDCOutput(1.5), 1);
  EXPECT_EQ(simulated->LastOutput("SimDAQ1/ao0"), 1.5);
  EXPECT_GE(daq.vibrationCounters().received, 2);
}

// A dry run's device in lock step with a virtual clock: no thread of its own, so the
// caller that moves the clock decides exactly when each block and reading is there.
class LockStepDevice {
 public:
  LockStepDevice(platform::VirtualClock& clock, const std::string& spectrum, unsigned seed) : clock_(clock) {
    SimulatedWorld world;
    world.clock = &clock;
    world.lockStep = true;
    world.seed = seed;
    world.vibrationSpectrum = spectrum;
    world.airTemperature = [] { return 30.0; };
    std::string notice;
    daq_ = std::make_unique<DaqSystem>(MakeDaqBackend({"simulated", ""}, world, notice), (folder_ / "log").string());
    EXPECT_TRUE(daq_->inLockStep());
    daq_->SetVibrationDevice(0, "SimDAQ1");
    daq_->SetTemperatureDevice("SimDAQ2");
    daq_->SetVibrationRequest(10240.0, 1024);   // a block every 100 ms
    daq_->RequestConfigure();
  }

  DaqSystem& daq() { return *daq_; }
  void Serve() { daq_->Serve(clock_.Monotonic()); }
  // Moves the clock, serves the device, and takes the newest block if one came.
  int AdvanceAndRead(milliseconds step) {
    clock_.Advance(step);
    Serve();
    return daq_->GetVibration(dest_, 0, kVibrationChannels);
  }
  const std::vector<float>& channel(int c) const { return channels_[static_cast<std::size_t>(c)]; }

 private:
  platform::VirtualClock& clock_;
  kelvora::test::TempFolder folder_;
  std::unique_ptr<DaqSystem> daq_;
  std::vector<std::vector<float>> channels_{kVibrationChannels, std::vector<float>(1024)};
  std::vector<std::span<float>> dest_{channels_.begin(), channels_.end()};
};

TEST(SimulatedDaqSystem, InLockStepEveryBlockComesExactlyAtItsTimeAndTheNewestIsTaken) {
  platform::VirtualClock clock;
  LockStepDevice device(clock, "sine 100", 1);
  EXPECT_FALSE(device.daq().configured()) << "nothing happens without the caller";
  device.Serve();
  EXPECT_TRUE(device.daq().configured());

  EXPECT_EQ(device.AdvanceAndRead(milliseconds(99)), 0) << "a block before its last sample";
  EXPECT_EQ(device.AdvanceAndRead(milliseconds(1)), 1);
  EXPECT_EQ(device.AdvanceAndRead(milliseconds(0)), 0) << "each block is handed over once";
  // Three blocks' time at once: all three are received, the newest is the one read.
  EXPECT_EQ(device.AdvanceAndRead(milliseconds(350)), 1);
  EXPECT_EQ(device.daq().vibrationCounters().received, 4);
  EXPECT_EQ(device.daq().vibrationCounters().read, 2);
  EXPECT_EQ(device.daq().vibrationCounters().missed, 0);

  // The same block read by a device that took every block on the way: the sine is a
  // function of the sample's number, so the samples must be those of block 4.
  platform::VirtualClock clock2;
  LockStepDevice everyBlock(clock2, "sine 100", 1);
  everyBlock.Serve();
  for (int b = 1; b <= 4; ++b) ASSERT_EQ(everyBlock.AdvanceAndRead(milliseconds(100)), 1) << b;
  EXPECT_EQ(device.channel(2), everyBlock.channel(2));

  // Thermocouples: two samples at 0.98 per second, so the first pair after 2.04 s.
  std::vector<float> temperatures(kTemperatureChannels, -1.0f);
  clock.Advance(milliseconds(1590));   // 2040 ms
  device.Serve();
  EXPECT_EQ(device.daq().GetTemperature(temperatures, 0, kTemperatureChannels), 0);
  clock.Advance(milliseconds(10));
  device.Serve();
  ASSERT_EQ(device.daq().GetTemperature(temperatures, 0, kTemperatureChannels), 1);
  for (float t : temperatures) EXPECT_NEAR(t, 30.0, 0.3);
}

TEST(SimulatedDaqSystem, InLockStepTheSameSeedGivesTheSameSamples) {
  const auto blocks = [](unsigned seed) {
    platform::VirtualClock clock;
    LockStepDevice device(clock, "random", seed);
    device.Serve();
    std::vector<float> all;
    for (milliseconds step : {milliseconds(100), milliseconds(250), milliseconds(700), milliseconds(100)}) {
      EXPECT_EQ(device.AdvanceAndRead(step), 1);
      all.insert(all.end(), device.channel(1).begin(), device.channel(1).end());
    }
    return all;
  };
  EXPECT_EQ(blocks(7), blocks(7));
  EXPECT_NE(blocks(7), blocks(8));
}

}  // namespace
}  // namespace kelvora::daq
