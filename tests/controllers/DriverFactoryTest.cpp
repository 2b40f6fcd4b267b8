// Which driver each stored "Controller Type" makes, the cascade key, and replacing the
// running driver when the selection changes.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "controllers/DriverFactory.h"
#include "controllers/Simulated.h"
#include "platform/Log.h"
#include "TestFolder.h"

namespace kelvora::controllers {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// Collects warnings while it lives.
class LogCapture {
 public:
  // Installs a sink that keeps messages at warning level and above, and remembers the sink it
  // replaced so the destructor can put it back.
  LogCapture() {
    previous_ = platform::SetLogSink([this](platform::LogLevel level, std::string_view text) {
      std::lock_guard lock(mutex_);
      if (level >= platform::LogLevel::Warning) lines_.emplace_back(text);
    });
  }
  ~LogCapture() { platform::SetLogSink(previous_); }
  // Returns a copy taken under the lock the sink also holds.
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
  platform::LogSink previous_;
};

// The list order differs from the numeric values (7 follows 2, and 3 is near the end), so each
// position checks both value and text.
TEST(ControllerTypes, ListTheSelectionInItsOrder) {
  const std::vector<std::pair<int, std::string>> expected{
      {0, "JC Systems"},
      {1, "Sun Systems"},
      {2, "Watlow F4"},
      {7, "Watlow F4 (Temp/Humidity)"},
      {4, "Watlow F4P"},
      {5, "SystemsPlus"},
      {6, "Watlow F4-1(Temp/Vibration)/Watlow F4-2(Humidity)"},
      {8, "Watlow F4-1(Temp/Humidity) /Watlow F4-2(Vibration)"},
      {3, "Simulated Controller"},
      {9, "NavigatorPlus"},
      {10, "Tira"},
      {11, "Watlow F4-1(Temp/Vibration)/Watlow F4-2(Temp/Humidity)"},
  };
  auto types = ControllerTypes();
  ASSERT_EQ(types.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(types[i].value, expected[i].first) << i;
    EXPECT_EQ(types[i].listText, expected[i].second) << i;
  }
}

class FactoryTest : public ::testing::Test {
 protected:
  // The context gets the ini, program folder and clock before any driver is made.
  FactoryTest() {
    clock.Release();
    context.iniFile = folder.ini();
    context.programFolder = folder.path();
    context.clock = &clock;
  }
  test::TestFolder folder;
  platform::VirtualClock clock;
  ControllerContext context;
};

TEST_F(FactoryTest, SimulatedTypeMakesTheSimulatedDriverQuietly) {
  LogCapture log;
  auto driver = CreateDriver(3, context);
  EXPECT_NE(dynamic_cast<CSimulated*>(driver.get()), nullptr);
  EXPECT_TRUE(log.Lines().empty());
}

// Available types must make a driver without warnings. Every other type makes the simulated driver
// and logs exactly one warning naming the type and containing simulated.
TEST_F(FactoryTest, EveryTypeMakesADriverAndMissingOnesSaySo) {
  for (const auto& type : ControllerTypes()) {
    LogCapture log;
    auto driver = CreateDriver(type.value, context);
    ASSERT_NE(driver, nullptr) << type.listText;
    if (type.available) {
      EXPECT_TRUE(log.Lines().empty()) << type.listText;
    } else {
      // Until its driver exists the type runs the simulated chamber, and says so.
      EXPECT_NE(dynamic_cast<CSimulated*>(driver.get()), nullptr) << type.listText;
      ASSERT_EQ(log.Lines().size(), 1u) << type.listText;
      EXPECT_NE(log.Lines()[0].find(type.listText), std::string::npos) << log.Lines()[0];
      EXPECT_NE(log.Lines()[0].find("simulated"), std::string::npos) << log.Lines()[0];
    }
  }
}

// Values outside the list fall back to the simulated driver with one warning containing unknown.
TEST_F(FactoryTest, UnknownTypesMakeTheSimulatedDriver) {
  for (int type : {12, -1, 99}) {
    LogCapture log;
    auto driver = CreateDriver(type, context);
    EXPECT_NE(dynamic_cast<CSimulated*>(driver.get()), nullptr) << type;
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("unknown"), std::string::npos) << log.Lines()[0];
  }
}

// Whoever picks a clock before creating the driver must agree with what is created:
// only the simulated chamber may pace itself on a virtual clock.
TEST_F(FactoryTest, CreatesSimulatedDriverAgreesWithTheDriverMade) {
  // Covers the unknown values as well as every listed type.
  std::vector<int> types = {12, -1, 99};
  for (const auto& type : ControllerTypes()) types.push_back(type.value);
  for (int type : types) {
    LogCapture log;
    auto driver = CreateDriver(type, context);
    EXPECT_EQ(CreatesSimulatedDriver(type), dynamic_cast<CSimulated*>(driver.get()) != nullptr) << type;
  }
  EXPECT_FALSE(CreatesSimulatedDriver(2));
  EXPECT_TRUE(CreatesSimulatedDriver(3));
}

class HostTest : public FactoryTest {
 protected:
  // Poll notifications go through this dispatcher and reach the handler only when it is drained.
  HostTest() { context.dispatcher = &dispatcher; }
  // Drains notifications until `count` arrived (generous bound).
  bool WaitForNotifications(const int& notified, int count) {
    // Waits up to 10 seconds in 20 ms drains. The count is taken by reference, so the handler's
    // increments are seen.
    auto deadline = Steady::now() + 10s;
    while (notified < count && Steady::now() < deadline) dispatcher.WaitAndDrain(20ms);
    return notified >= count;
  }
  platform::QueueDispatcher dispatcher;
};

TEST_F(HostTest, ReadsTheTypeAndTheCascadeKey) {
  struct Case {
    const char* ini;
    int type;
    int cascade;
  };
  // Missing keys give type 0 and cascade 1. A cascade other than 0 or 1 reads as 1, and an
  // unlisted type such as 12 is still reported as stored.
  const Case cases[] = {
      {"", 0, 1},  // nothing stored: type 0, cascade on
      {"[Communication]\nController Type=3\nUseDeviationCascade=0\n", 3, 0},
      {"[Communication]\nController Type=12\nUseDeviationCascade=5\n", 12, 1},
      {"[Communication]\nController Type=10\nUseDeviationCascade=-1\n", 10, 1},
  };
  for (const Case& c : cases) {
    folder.WriteIni(c.ini);
    DriverHost host(context);
    CSerialController& driver = host.Create();
    EXPECT_EQ(host.controllerType(), c.type) << c.ini;
    EXPECT_EQ(driver.useDeviationCascade, c.cascade) << c.ini;
    // Create leaves the driver started.
    EXPECT_TRUE(driver.startedEvent.IsSet());
  }
}

TEST_F(HostTest, RecreationStopsTheOldDriverAndReconnectsTheNotification) {
  folder.WriteIni("[Communication]\nController Type=3\n");
  DriverHost host(context);
  int notified = 0;
  host.SetPollDoneHandler([&] { ++notified; });
  CSerialController* first = &host.Create();
  // The first poll runs without a request, and its notification arrives.
  ASSERT_TRUE(WaitForNotifications(notified, 1));
  EXPECT_EQ(first->controllerKind, CSimulated::kControllerKind);

  // The stored type changes before Recreate, which reads it again; the handler set once also
  // receives the new driver's polls.
  folder.WriteIni("[Communication]\nController Type=12\nUseDeviationCascade=0\n");
  CSerialController& second = host.Recreate();
  EXPECT_EQ(host.driver(), &second);
  EXPECT_EQ(host.controllerType(), 12);
  EXPECT_EQ(second.useDeviationCascade, 0);
  ASSERT_TRUE(WaitForNotifications(notified, 2)) << "the new driver's polls reach the handler";
  // Setting pollEvent asks the new driver for another poll, which gives the third notification.
  second.pollEvent.Set();
  ASSERT_TRUE(WaitForNotifications(notified, 3));

  // After Destroy no driver remains, and draining the queue brings no further notification.
  host.Destroy();
  EXPECT_EQ(host.driver(), nullptr);
  dispatcher.Drain();
  EXPECT_EQ(notified, 3);
}

}  // namespace
}  // namespace kelvora::controllers
