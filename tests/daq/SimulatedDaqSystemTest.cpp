// The measurement object over the simulated device, as a bench or a dry run uses it:
// every kind of input and the output, paced by the run's clock.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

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

}  // namespace
}  // namespace kelvora::daq
