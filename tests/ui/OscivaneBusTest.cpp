// The vibration link over a private session bus against the stand-in application: the
// calls arrive with their arguments, the results come back, and an application that
// is gone or hangs gives its notices without holding the window.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "OscivaneStandIn.h"
#include "PrivateBus.h"
#include "QtTestApp.h"
#include "automation/OscivaneErrors.h"
#include "automation/OscivaneLink.h"
#include "chamber/ChamberDoc.h"
#include "platform/Prompt.h"
#include "support/TempFolder.h"
#include "ui/OscivaneBus.h"

namespace kelvora::ui {
namespace {

using automation::HResultOf;

using StandIn = testing::OscivaneStandIn;

// Members are built in declaration order. linked needs prompt and doc, which are declared above
// it. bus, observer and link are references into linked, so moving linked below them would bind
// them to an unbuilt object.
struct OscivaneOverTheBus : ::testing::Test {
  OscivaneOverTheBus()
      : doc(chamber::ChamberDocContext{}),
        linked(prompt, [this] { return &doc; }),
        bus(linked.bus),
        observer(linked.observer),
        link(linked.link) {
    // A real file, so StartTest is given a path that exists; RunTest is expected to carry this
    // path.
    test = (folder.path() / "sine.qsp").string();
    std::ofstream(test) << "sine";
  }

  platform::RecordingPrompt prompt;
  chamber::CChamberDoc doc;
  testing::OscivaneLinkOnPrivateBus linked;
  testing::PrivateBus& bus;
  std::unique_ptr<QDBusConnection>& observer;
  std::unique_ptr<automation::OscivaneLink>& link;
  test::TempFolder folder;
  std::string test;
};

TEST_F(OscivaneOverTheBus, CallsCarryTheirArgumentsAndResultsBothWays) {
  ASSERT_TRUE(bus.error().isEmpty()) << bus.error().toStdString();
  // The application is given the unit in UTF-8, while the link is expected to report it with ² as
  // the single byte 0xB2.
  StandIn standIn(bus, *observer, {"--window-class", "Oscivane5Class", "--unit", "m/s\xC2\xB2"});
  ASSERT_TRUE(standIn.Serving());
  link->Connect();
  EXPECT_TRUE(prompt.messages.empty());

  // Three values are sent, and after one tick the link writes only the first three vibration
  // channels; channel 3 keeps the 7.0 filled in below.
  standIn.Call("SetChannelValues", {QVariant::fromValue(QList<double>{1.25, 0.5, 3.0})});
  doc.lastVibRms.fill(7.0f);
  link->StartTest(test);
  link->Tick();
  EXPECT_TRUE(link->TestRunning());
  EXPECT_EQ(link->statusText(), "Running sine.qsp");
  EXPECT_EQ(doc.lastVibRms[0], 1.25f);
  EXPECT_EQ(doc.lastVibRms[2], 3.0f);
  EXPECT_EQ(doc.lastVibRms[3], 7.0f);
  EXPECT_EQ(link->accelerationUnit(), "m/s\xB2");

  // The error state is told once; a code of Oscivane's is explained by Oscivane.
  standIn.Call("SetStatus", {QVariant::fromValue(0x2000u), QString("Abort: shaker overtravel")});
  link->Tick();
  link->Tick();
  // The next StopTest fails with this code, so the notice must carry the text the application
  // gives for it.
  standIn.Call("SetErrorText", {static_cast<int>(0x80040210u), QString("Amplifier not ready")});
  standIn.Call("FailNext", {QString("StopTest"), static_cast<int>(0x80040210u)});
  link->StopTest();
  link->EditTest(folder.path().string() + "/missing.qrp");
  link->ShowOscivane();
  EXPECT_EQ(prompt.notices, (std::vector<std::string>{
                                "Oscivane Error:\nAbort: shaker overtravel",
                                "Oscivane Error:\r(StopTest error)\r\rAmplifier not ready",
                                "Oscivane Error:\r(EditTest error)\r\rTest is already running",
                            }));
  // The polling calls are filtered out. ShowOscivane tries the window classes in the order shown,
  // ending with Oscivane5Class, which is the class this application was started with.
  EXPECT_EQ(standIn.Commands(), (QStringList{"RunTest " + QString::fromStdString(test), "StopTest",
                                             "EditTest " + QString::fromStdString(folder.path().string()) + "/missing.qrp",
                                             "Raise OscivaneClass", "Raise Oscivane7Class", "Raise Oscivane6Class",
                                             "Raise Oscivane5Class"}));
}

TEST_F(OscivaneOverTheBus, WithoutTheApplicationConnectingFailsAndCallsTellIt) {
  ASSERT_TRUE(bus.error().isEmpty());
  // With no application on the bus, Connect shows two messages; the first has its caption and the
  // bus error text.
  link->Connect();
  ASSERT_EQ(prompt.messages.size(), 2u);
  EXPECT_EQ(prompt.messages[0].caption, "Unable to connect to Oscivane");
  EXPECT_EQ(prompt.messages[0].text, "Class not registered");
  link->StartTest(test);
  // Once the connection has failed, StartTest refuses with a notice that names the test path.
  EXPECT_EQ(prompt.notices.back(), "Oscivane not running: Cannot Start " + test);
}

TEST_F(OscivaneOverTheBus, AnApplicationThatGoesAwayOrHangsDoesNotHoldTheWindow) {
  ASSERT_TRUE(bus.error().isEmpty());
  {
    StandIn standIn(bus, *observer, {});
    link->Connect();
    ASSERT_TRUE(prompt.messages.empty());
    // The application is killed and its name left the bus, so the next poll fails. Two ticks give
    // only one notice.
    standIn.Kill();
  }
  link->Tick();
  link->Tick();
  ASSERT_EQ(prompt.notices.size(), 1u);
  EXPECT_EQ(prompt.notices[0],
            "Oscivane Error:\r(Status error)\r\rThe object invoked has disconnected from its clients.");

  StandIn hung(bus, *observer, {});
  ASSERT_TRUE(hung.Serving());
  ::kill(static_cast<pid_t>(hung.pid()), SIGSTOP);
  const auto start = std::chrono::steady_clock::now();
  // 15 calls at the bus's default 25 s would take minutes. The 5 s limit below checks that after
  // one short timeout the remaining calls fail at once and add only one notice.
  for (int i = 0; i < 5; ++i) link->Tick();   // each tick would make three calls
  const auto waited = std::chrono::steady_clock::now() - start;
  ::kill(static_cast<pid_t>(hung.pid()), SIGCONT);
  // One short wait, then quiet failures: far from the bus's own 25 s per call.
  EXPECT_LT(waited, std::chrono::seconds(5));
  ASSERT_EQ(prompt.notices.size(), 2u);
  EXPECT_EQ(prompt.notices[1], "Oscivane Error:\r(Status error)\r\rThis operation returned because the timeout period "
                               "expired.");
}

}  // namespace
}  // namespace kelvora::ui
