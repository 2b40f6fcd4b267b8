#pragma once
// A timed input task on a back end that makes its own samples, as the measurement
// object sets one up: every block the every-N-samples callback reads (on the back end's
// thread) is kept for the test to look at.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "daq/DaqBackend.h"
#include "support/PollUntil.h"

namespace kelvora::daq::test {

class PacedTask {
 public:
  enum class Kind { Voltage, Thermocouple };

  PacedTask(DaqBackend& backend, const std::vector<std::string>& channels, double rate, std::uint32_t block,
            std::uint64_t buffer, Kind kind = Kind::Voltage)
      : backend_(backend), channels_(channels.size()), block_(block) {
    EXPECT_EQ(backend.CreateTask(task_), 0);
    for (const std::string& c : channels) {
      const DaqStatus status =
          kind == Kind::Voltage
              ? backend.CreateAIVoltageChan(task_, c, daqmx::kPseudoDiff, -5.0, 5.0, daqmx::kVolts)
              : backend.CreateAIThrmcplChan(task_, c, -200.0, 400.0, daqmx::kDegC, daqmx::kTypeT, daqmx::kBuiltIn, 0);
      EXPECT_EQ(status, 0) << c << ": " << backend.GetExtendedErrorInfo();
    }
    EXPECT_EQ(backend.CfgSampClkTiming(task_, "OnboardClock", rate, daqmx::kRising, daqmx::kContSamps, buffer), 0);
    EXPECT_EQ(backend.RegisterEveryNSamplesEvent(task_, daqmx::kAcquiredIntoBuffer, block, [this] { OnBlock(); }), 0);
  }
  ~PacedTask() { backend_.ClearTask(task_); }

  void Start() { ASSERT_EQ(backend_.StartTask(task_), 0); }
  TaskHandle handle() const { return task_; }

  int blocks() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(blocks_.size());
  }
  bool WaitForBlocks(int count) {
    return kelvora::test::PollUntil([&] { return blocks() >= count; }, std::chrono::seconds(5));
  }
  // Samples of channel `c` in block `b`.
  std::vector<double> Block(int b, int c) {
    std::lock_guard lock(mutex_);
    const auto& block = blocks_.at(static_cast<std::size_t>(b));
    return {block.begin() + c * block_, block.begin() + (c + 1) * block_};
  }
  // Every read's status was 0 and read a whole block.
  bool readsOk() {
    std::lock_guard lock(mutex_);
    return readsOk_;
  }

 private:
  void OnBlock() {
    std::vector<double> data(channels_ * block_);
    std::int32_t read = 0;
    const DaqStatus status = backend_.ReadAnalogF64(task_, static_cast<std::int32_t>(block_), 0.0,
                                                    daqmx::kGroupByChannel, data.data(),
                                                    static_cast<std::uint32_t>(data.size()), read);
    std::lock_guard lock(mutex_);
    if (status != 0 || read != static_cast<std::int32_t>(block_)) readsOk_ = false;
    blocks_.push_back(std::move(data));
  }

  DaqBackend& backend_;
  std::size_t channels_;
  std::size_t block_;
  TaskHandle task_ = 0;
  std::mutex mutex_;
  std::vector<std::vector<double>> blocks_;
  bool readsOk_ = true;
};

}  // namespace kelvora::daq::test
