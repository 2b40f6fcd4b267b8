/*
 * Tests OscivaneLink against the fake application. It covers edition gating by vendor, the
 * messages when connecting fails, the order of calls in Tick, how channel readings and the unit
 * are copied into the document, when status errors and call failures raise notices, where error
 * texts come from, how the application's window is raised, and the refusal of overlong paths.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/OscivaneErrors.h"
#include "automation/OscivaneLink.h"
#include "chamber/ChamberDoc.h"
#include "platform/Prompt.h"
#include "automation/FakeOscivane.h"

namespace kelvora::automation {
namespace {

using testing::FakeConnector;
using testing::FakeOscivaneState;

struct LinkFixture {
  // Vendor 3 by default; the tests use 2 for an edition that never connects and 4 for one that
  // does.
  explicit LinkFixture(int vendor = 3) : connector(oscivane), doc(chamber::ChamberDocContext{}) {
    OscivaneLinkContext c;
    c.vendor = vendor;
    c.prompt = &prompt;
    c.connector = &connector;
    // The link writes its readings into this fixture-owned document.
    c.document = [this] { return &doc; };
    c.raiseOwnWindow = [this] { ++ownRaises; };
    c.unitChanged = [this](const std::string& unit) { units.push_back(unit); };
    link = std::make_unique<OscivaneLink>(std::move(c));
  }

  // Declaration order matters: oscivane is initialised before connector, which keeps a reference
  // to it.
  FakeOscivaneState oscivane;
  FakeConnector connector;
  platform::RecordingPrompt prompt;
  chamber::CChamberDoc doc;
  std::unique_ptr<OscivaneLink> link;
  int ownRaises = 0;
  std::vector<std::string> units;
};

TEST(OscivaneLink, OtherEditionsNeitherConnectNorCall) {
  LinkFixture f(2);
  f.link->Connect();
  f.link->Tick();
  EXPECT_FALSE(f.link->Enabled());
  EXPECT_FALSE(f.link->Connected());
  EXPECT_TRUE(f.oscivane.calls.empty());
  EXPECT_TRUE(f.prompt.messages.empty());
  EXPECT_EQ(f.ownRaises, 0);
}

TEST(OscivaneLink, WithoutTheApplicationEveryCallTellsItAndNothingIsCalled) {
  LinkFixture f(4);
  f.oscivane.refuseControl = hresult::kClassNotRegistered;
  f.oscivane.refuseData = hresult::kTimeout;
  f.link->Connect();
  // Each refused interface gives its own message, and the link raises its own window once
  // afterwards.
  ASSERT_EQ(f.prompt.messages.size(), 2u);
  EXPECT_EQ(f.prompt.messages[0].text, "Class not registered");
  EXPECT_EQ(f.prompt.messages[0].caption, "Unable to connect to Oscivane");
  EXPECT_TRUE(f.prompt.messages[0].topmost);
  EXPECT_EQ(f.prompt.messages[1].text, "This operation returned because the timeout period expired.");
  EXPECT_EQ(f.ownRaises, 1);

  // Every change of test tells it again; no call reaches anyone.
  f.link->StartTest("/tests/a.qsp");
  f.link->StartTest("/tests/a.qsp");
  f.link->StopTest();
  f.link->EditTest("/tests/b.qrp");
  f.link->Tick();
  EXPECT_EQ(f.prompt.notices, (std::vector<std::string>{
                                  "Oscivane not running: Cannot Start /tests/a.qsp",
                                  "Oscivane not running: Cannot Start /tests/a.qsp",
                                  "Oscivane not running: Cannot Stop Test",
                                  "Oscivane not running: Cannot Edit /tests/b.qrp",
                              }));
  EXPECT_TRUE(f.oscivane.calls.empty());
  EXPECT_FALSE(f.link->TestRunning());
}

TEST(OscivaneLink, TickReadsChannelsThenPollsAndPassesPathsAsUtf8) {
  LinkFixture f;
  f.link->Connect();
  EXPECT_TRUE(f.prompt.messages.empty());
  f.link->Tick();
  f.link->RunTest("/tests/\xB0" "C.qsp");   // Windows-1252 degree sign
  f.link->EditTest("/tests/x.qkp");
  // The path arrives converted to UTF-8: the single byte B0 becomes C2 B0.
  EXPECT_EQ(f.oscivane.calls, (std::vector<std::string>{"GetChannelValues", "GetAccelerationUnit", "Status",
                                                         "RunTest /tests/\xC2\xB0" "C.qsp", "EditTest /tests/x.qkp"}));
}

TEST(OscivaneLink, ReadingsFillTheFirstCountChannelsAndTheUnitIsKeptShort) {
  LinkFixture f;
  f.link->Connect();
  f.doc.lastVibRms.fill(-5.0f);
  f.oscivane.channels = {1, 2, 3, 4, 5, 6, 7, 8};
  f.oscivane.channelCount = 3;
  f.oscivane.unit = "m/s\xC2\xB2 (peak, filtered)";
  f.link->ReadChannels();
  EXPECT_EQ(f.doc.lastVibRms[0], 1.0f);
  EXPECT_EQ(f.doc.lastVibRms[2], 3.0f);
  EXPECT_EQ(f.doc.lastVibRms[3], -5.0f);
  // The UTF-8 superscript two becomes the single byte B2, and the unit is cut to 16 characters.
  EXPECT_EQ(f.link->accelerationUnit(), "m/s\xB2 (peak, filt");
  f.link->ReadChannels();
  EXPECT_EQ(f.units.size(), 1u);   // told of a change only

  // A count of 0, or one beyond the capacity, never writes past the channels given.
  f.oscivane.channelCount = 0;
  f.oscivane.channels.fill(9);
  f.link->ReadChannels();
  EXPECT_EQ(f.doc.lastVibRms[0], 1.0f);
  f.oscivane.channelCount = 100;
  f.link->ReadChannels();
  EXPECT_EQ(f.doc.lastVibRms[7], 9.0f);
  EXPECT_EQ(f.doc.lastVibRms[8], -5.0f);

  // A failing read leaves the readings and the unit as they were.
  f.oscivane.failWith["GetChannelValues"] = hresult::kFail;
  f.oscivane.channels.fill(4);
  f.link->ReadChannels();
  EXPECT_EQ(f.doc.lastVibRms[0], 9.0f);
  EXPECT_TRUE(f.prompt.notices.empty());
}

TEST(OscivaneLink, AnErrorStatusIsToldOnceUntilItReturns) {
  LinkFixture f;
  f.link->Connect();
  f.oscivane.statusText = "Abort: drive limit";
  // Bit 0x0001 drives IsRunning and 0x2000 is the error state. Notices come on entering 0x2001, on
  // the change to 0x2000, and on 0x2000 again after 0x0000, giving three in all.
  f.oscivane.statusWords = {0x0001, 0x2001, 0x2001, 0x2000, 0x0000, 0x2000};
  std::vector<bool> running;
  for (int i = 0; i < 6; ++i) {
    f.link->PollStatus();
    running.push_back(f.link->IsRunning());
  }
  EXPECT_EQ(running, (std::vector<bool>{true, true, true, false, false, false}));
  // 0x2001 -> 0x2000 is a change into the error state too.
  EXPECT_EQ(f.prompt.notices, (std::vector<std::string>(3, "Oscivane Error:\nAbort: drive limit")));
  EXPECT_EQ(f.link->statusWord(), 0x2000u);

  // Text the bus cannot have sent as UTF-8 is reported, not copied.
  f.oscivane.statusText = std::string("bad \xFF");
  f.oscivane.statusWords = {0x0001};
  // The status word is still applied (running), but the text is replaced by a "(Status error)"
  // notice and statusText keeps its old value.
  f.link->PollStatus();
  EXPECT_TRUE(f.link->IsRunning());
  ASSERT_EQ(f.prompt.notices.size(), 4u);
  EXPECT_EQ(f.prompt.notices.back(),
            "Oscivane Error:\r(Status error)\r\rNo mapping for the Unicode character exists in the target "
            "multi-byte code page.");
  EXPECT_EQ(f.link->statusText(), "Abort: drive limit");
}

TEST(OscivaneLink, RepeatedFailuresOfAPollAreToldOnceButFailedStartsEveryTime) {
  LinkFixture f;
  f.link->Connect();
  f.oscivane.failWith["Status"] = hresult::kTimeout;
  f.link->PollStatus();
  f.link->PollStatus();
  // A poll failing twice with the same code gives one notice. RunTest and StopTest failures give
  // one each time, making four in all.
  EXPECT_EQ(f.prompt.notices.size(), 1u);
  f.oscivane.failWith["RunTest"] = hresult::kTimeout;
  f.link->RunTest("a.qsp");
  f.link->RunTest("a.qsp");
  f.oscivane.failWith["StopTest"] = hresult::kTimeout;
  f.link->StopTest();
  ASSERT_EQ(f.prompt.notices.size(), 4u);
  EXPECT_EQ(f.prompt.notices[1], "Oscivane Error:\r(RunTest error)\r\rThis operation returned because the timeout "
                                 "period expired.");
  EXPECT_EQ(f.prompt.notices[3].substr(0, 32), "Oscivane Error:\r(StopTest error)");
  // The poll that fails with the code of the last notice stays quiet.
  f.link->PollStatus();
  EXPECT_EQ(f.prompt.notices.size(), 4u);
}

TEST(OscivaneLink, ErrorTextsComeFromTheTableFromOscivaneOrFromTheSystem) {
  struct Case {
    HResult code;
    bool dataInterface;
    std::string text;
  };
  const std::vector<Case> cases = {
      {hresult::kTestAlreadyRunning, true, "Test is already running"},
      {hresult::kTestNotFound, true, "Test not found"},
      {hresult::kNoSuchDirectory, false, "No such directory"},
      {hresult::kCannotCreateFile, true, "Can't create file"},
      {hresult::kFileExists, true, "File exists"},
      {HResultOf(0x80040210), true, "Amplifier overload"},        // Oscivane explains it
      {HResultOf(0x80040211), true, "Unknown Error: 80040211"},   // Oscivane cannot
      {HResultOf(0x80040210), false, "Unknown Error: 80040210"},  // nobody to ask
      {hresult::kDisconnected, true, "The object invoked has disconnected from its clients."},
      {HResultOf(0x80070002), true, "Unknown Error: 80070002"},
  };
  for (const Case& c : cases) {
    LinkFixture f;
    if (!c.dataInterface) f.oscivane.refuseData = hresult::kFail;
    f.oscivane.errorTexts[HResultOf(0x80040210)] = "Amplifier overload";
    f.link->Connect();
    // Called directly, the context string appears as "(Test)" with nothing appended. Each case
    // uses a fresh fixture so the earlier notices do not interfere.
    f.link->ReportError(c.code, "Test");
    ASSERT_EQ(f.prompt.notices.size(), 1u);
    EXPECT_EQ(f.prompt.notices[0], "Oscivane Error:\r(Test)\r\r" + c.text) << std::hex << c.code;
  }
}

TEST(OscivaneLink, SwitchingToOscivaneTriesTheNewestWindowClassFirst) {
  LinkFixture f;
  f.oscivane.windowClass = "Oscivane5Class";
  // Needs no Connect: only the connector is used. Classes are tried in the listed order until one
  // succeeds.
  f.link->ShowOscivane();
  EXPECT_EQ(f.oscivane.calls, (std::vector<std::string>{"Raise OscivaneClass", "Raise Oscivane7Class",
                                                         "Raise Oscivane6Class", "Raise Oscivane5Class"}));
  f.oscivane.calls.clear();
  f.oscivane.windowClass.clear();
  f.link->ShowOscivane();
  // With no match every class is tried, five attempts.
  EXPECT_EQ(f.oscivane.calls.size(), 5u);
}

TEST(OscivaneLink, OverlongPathsAreRefusedWithoutACall) {
  LinkFixture f;
  f.link->Connect();
  // A 256-character path is refused with a RunTest error notice before any call reaches the fake.
  f.link->RunTest(std::string(256, 'a'));
  EXPECT_TRUE(f.oscivane.calls.empty());
  ASSERT_EQ(f.prompt.notices.size(), 1u);
  EXPECT_EQ(f.prompt.notices[0].substr(0, 31), "Oscivane Error:\r(RunTest error)");
  f.link->Disconnect();
  f.link->RunTest("a.qsp");
  EXPECT_EQ(f.prompt.notices.back(), "Oscivane not running: Cannot Start a.qsp");
}

}  // namespace
}  // namespace kelvora::automation
