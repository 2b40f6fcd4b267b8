// The worker thread of every driver: start-up, the first poll, the order in which
// requests are served, the poll-done notification, the stop rules of Write and Read,
// and a line that is missing, silent or vanishes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "controllers/CommLog.h"
#include "controllers/CommState.h"
#include "controllers/SerialController.h"
#include "support/Pty.h"
#include "TestFolder.h"

namespace kelvora::controllers {
namespace {

using namespace std::chrono_literals;
using platform::Event;
using Steady = std::chrono::steady_clock;

// Calls in the order the worker made them.
class CallLog {
 public:
  void Add(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
    changed_.Set();
  }
  std::vector<std::string> Calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // Waits until `count` calls were made (generous bound; returns false on time-out).
  bool WaitFor(std::size_t count) {
    auto deadline = Steady::now() + 10s;
    while (Steady::now() < deadline) {
      if (Calls().size() >= count) return true;
      changed_.Wait(50ms);
    }
    return false;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> calls_;
  Event changed_{Event::Reset::Auto};
};

// A driver that records its operations. Its poll makes `exchanges` exchanges of one
// query and one read each and counts every exchange without a reply, as drivers do.
class ProbeDriver : public CSerialController {
 public:
  ProbeDriver(const ControllerContext& context, CallLog& log, int exchanges = 0)
      : CSerialController(context), log_(log), exchanges_(exchanges) {}
  ~ProbeDriver() override { Stop(); }

  void Configure() override {
    log_.Add("Configure");
    tempChannels = 2;
  }
  void OpenPort() override {
    log_.Add("OpenPort");
    CSerialController::OpenPort();
    // As drivers with their own time-outs do: the base set-up, then theirs.
    if (shortTimeouts && port()) port()->SetTimeouts(*shortTimeouts);
  }
  void Poll() override {
    log_.Add("Poll");
    if (pollGate) pollGate->Wait();
    for (int i = 0; i < exchanges_; ++i) {
      Write("Q");
      if (Read().empty()) ++errorCount;
    }
  }
  void ReadPid() override { log_.Add("ReadPid"); }
  void WritePid() override { log_.Add("WritePid"); }
  void ApplyPid() override { log_.Add("ApplyPid"); }

  Event* pollGate = nullptr;  // when set, each poll waits for it first
  const platform::Timeouts* shortTimeouts = nullptr;

 private:
  CallLog& log_;
  int exchanges_;
};

// A serial line that records what reaches it; its reads can be held at a gate.
class FakeLine : public platform::SerialLine {
 public:
  struct Shared {
    std::mutex mutex;
    int writes = 0, reads = 0;
    std::string reply;           // returned by each read
    Event* readGate = nullptr;   // when set, each read waits for it
    Event readEntered{Event::Reset::Auto};
  };
  explicit FakeLine(Shared& shared) : shared_(shared) {}
  bool IsOpen() const override { return open_; }
  bool Configure(const platform::LineSettings&) override { return true; }
  void SetTimeouts(const platform::Timeouts&) override {}
  void Purge() override {}
  long Write(std::span<const std::uint8_t> bytes) override {
    std::lock_guard lock(shared_.mutex);
    ++shared_.writes;
    return static_cast<long>(bytes.size());
  }
  std::string Read(std::size_t) override {
    Event* gate;
    {
      std::lock_guard lock(shared_.mutex);
      ++shared_.reads;
      gate = shared_.readGate;
    }
    shared_.readEntered.Set();
    if (gate) gate->Wait();
    std::lock_guard lock(shared_.mutex);
    return shared_.reply;
  }
  void Close() override { open_ = false; }

 private:
  Shared& shared_;
  bool open_ = true;
};

class WorkerTest : public ::testing::Test {
 protected:
  ControllerContext Context() {
    ControllerContext c;
    c.iniFile = folder.ini();
    c.programFolder = folder.path();
    c.dispatcher = &dispatcher;
    return c;
  }
  ControllerContext FakeLineContext() {
    ControllerContext c = Context();
    c.openLine = [this](const platform::PortSettings&) { return std::make_unique<FakeLine>(line); };
    return c;
  }

  test::TestFolder folder;
  platform::QueueDispatcher dispatcher;
  CallLog log;
  FakeLine::Shared line;
};

TEST_F(WorkerTest, StartsWithConfigureOpenAndAFirstPollWithoutARequest) {
  folder.WriteIni("[Communication]\nComm Device=/dev/null\n");
  ProbeDriver driver(Context(), log);
  driver.Start();
  EXPECT_TRUE(driver.startedEvent.IsSet());
  ASSERT_TRUE(log.WaitFor(3));
  std::vector<std::string> expected{"Configure", "OpenPort", "Poll"};
  EXPECT_EQ(log.Calls(), expected);
  EXPECT_EQ(driver.tempChannels, 2);
  // No further poll until one is asked for.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(log.Calls().size(), 3u);
  driver.Stop();
  EXPECT_TRUE(driver.stoppedEvent.IsSet());
}

TEST_F(WorkerTest, ServesPendingRequestsInTheFixedOrder) {
  Event gate;
  ProbeDriver driver(FakeLineContext(), log);
  driver.pollGate = &gate;
  driver.Start();
  ASSERT_TRUE(log.WaitFor(3));  // the first poll is now held at the gate
  // Asked for in the opposite order while the worker is busy.
  driver.pollEvent.Set();
  driver.applyPidEvent.Set();
  driver.writePidEvent.Set();
  driver.readPidEvent.Set();
  gate.Set();
  ASSERT_TRUE(log.WaitFor(7));
  std::vector<std::string> expected{"Configure", "OpenPort", "Poll", "ReadPid", "WritePid", "ApplyPid", "Poll"};
  EXPECT_EQ(log.Calls(), expected);
  EXPECT_EQ(driver.pidValid, 1);
  EXPECT_TRUE(driver.readPidDoneEvent.Wait(5s));
  driver.Stop();
}

TEST_F(WorkerTest, EveryPollNotifiesTheHandlerOnTheDispatcherThread) {
  ProbeDriver driver(FakeLineContext(), log);
  int notified = 0;
  std::thread::id handlerThread;
  driver.SetPollDoneHandler([&] {
    ++notified;
    handlerThread = std::this_thread::get_id();
    if (notified < 5) driver.pollEvent.Set();  // as the run engine does, last
  });
  driver.Start();
  auto deadline = Steady::now() + 10s;
  while (notified < 5 && Steady::now() < deadline) dispatcher.WaitAndDrain(50ms);
  EXPECT_EQ(notified, 5);
  EXPECT_EQ(handlerThread, std::this_thread::get_id());
  driver.Stop();
  dispatcher.Drain();
  EXPECT_EQ(notified, 5) << "no poll without a request";
}

TEST_F(WorkerTest, NotificationPostedBeforeTheDriverWentAwayIsDropped) {
  int notified = 0;
  {
    ProbeDriver driver(FakeLineContext(), log);
    driver.SetPollDoneHandler([&] { ++notified; });
    driver.Start();
    ASSERT_TRUE(log.WaitFor(3));
    driver.Stop();
  }
  EXPECT_EQ(dispatcher.Drain(), 1u);
  EXPECT_EQ(notified, 0);
}

TEST_F(WorkerTest, StopDuringAPollSkipsTheRemainingExchanges) {
  Event gate;
  line.readGate = &gate;
  ProbeDriver driver(FakeLineContext(), log, /*exchanges=*/10);
  driver.Start();
  ASSERT_TRUE(line.readEntered.Wait(10s));  // first exchange: query sent, read pending
  std::thread stopper([&] { driver.Stop(); });
  // Wait until the stop is requested, then let the pending read finish.
  auto deadline = Steady::now() + 10s;
  while (!driver.stopEvent.IsSet() && Steady::now() < deadline) std::this_thread::sleep_for(1ms);
  gate.Set();
  stopper.join();
  EXPECT_TRUE(driver.stoppedEvent.IsSet());
  std::lock_guard lock(line.mutex);
  EXPECT_EQ(line.writes, 1) << "nothing is sent once a stop is pending";
  EXPECT_EQ(line.reads, 1) << "no read reaches the line once a stop is pending";
  EXPECT_EQ(driver.errorCount, 10);
}

TEST_F(WorkerTest, WriteAndReadNeedAnOpenPortAndNoPendingStop) {
  line.reply = "R";
  ProbeDriver driver(FakeLineContext(), log);
  driver.OpenPort();  // on this thread: the worker is not started
  driver.Write("abc");
  EXPECT_EQ(driver.Read(), "R");
  driver.stopEvent.Set();
  driver.Write("abc");
  EXPECT_EQ(driver.Read(), "");
  std::lock_guard lock(line.mutex);
  EXPECT_EQ(line.writes, 1);
  EXPECT_EQ(line.reads, 1);
}

TEST_F(WorkerTest, ConstructionReadsTheLineKeysAndOpenPortClearsTheValues) {
  folder.WriteIni(
      "[Communication]\nComm Port=4\nBaudRate=19200\nByteSize=7\nStopBits=2\nParity=odd\n");
  platform::PortSettings seen;
  ControllerContext context = Context();
  context.openLine = [&](const platform::PortSettings& s) {
    seen = s;
    return std::make_unique<FakeLine>(line);
  };
  ProbeDriver driver(context, log);
  EXPECT_EQ(driver.commPort, 4);
  EXPECT_EQ(driver.baudRate, 19200);
  EXPECT_EQ(driver.byteSize, 7);
  EXPECT_EQ(driver.stopBits, 2);
  EXPECT_EQ(driver.parity, 'o');
  EXPECT_EQ(driver.pollEvent.IsSet(), true);
  EXPECT_EQ(driver.stopEvent.IsSet(), false);
  driver.tempPV[1] = 12;
  driver.humidityPV = 40;
  driver.alarmWord2 = 3;
  driver.tempOff[0] = 1;
  driver.tempSPRequest = 50;
  driver.OpenPort();
  EXPECT_EQ(driver.tempPV[1], 0);
  EXPECT_EQ(driver.humidityPV, 0);
  EXPECT_EQ(driver.alarmWord2, 0);
  EXPECT_EQ(driver.tempOff[0], 0);
  EXPECT_EQ(driver.tempSPRequest, 50) << "requests are the run engine's, not cleared";
  EXPECT_EQ(seen.device, "/dev/ttyS3");
  EXPECT_EQ(seen.line.baudRate, 19200);
  EXPECT_EQ(seen.line.stopBitsEncoding, 1);
  EXPECT_EQ(seen.line.parity, 'o');
}

// Lines that never answer: each exchange fails within the port time-outs, is counted,
// and the values stay as opened.
class FailingLineTest : public WorkerTest {
 protected:
  // A silent exchange then costs 100 ms instead of the 3.2 s of a 256-byte read.
  static platform::Timeouts Short() {
    platform::Timeouts t;
    t.readPerByteMs = 0;
    return t;
  }
  const platform::Timeouts shortTimeouts = Short();

  // Runs `polls` polls of three exchanges each, handing over as the run engine does.
  void RunPolls(ProbeDriver& driver, int polls) {
    int done = 0;
    driver.SetPollDoneHandler([&] {
      if (++done < polls) driver.pollEvent.Set();
    });
    driver.Start();
    auto deadline = Steady::now() + 60s;
    while (done < polls && Steady::now() < deadline) dispatcher.WaitAndDrain(50ms);
    ASSERT_EQ(done, polls);
  }
};

TEST_F(FailingLineTest, NoDeviceAtThePathCountsEveryExchange) {
  for (const char* device : {"/dev/null", "/dev/kelvora-no-such-port"}) {
    folder.WriteIni(std::string("[Communication]\nComm Device=") + device + "\n");
    CallLog calls;
    ProbeDriver driver(Context(), calls, 3);
    RunPolls(driver, 4);
    EXPECT_EQ(driver.errorCount, 12) << device;
    EXPECT_EQ(driver.tempPV[0], 0);
    driver.Stop();
  }
}

TEST_F(FailingLineTest, SilentControllerOnAPseudoTerminalTimesOutEveryExchange) {
  test::PtyPair pty;
  ASSERT_TRUE(pty.ok()) << pty.error();
  folder.WriteIni("[Communication]\nComm Device=" + pty.slavePath() + "\n");
  ProbeDriver driver(Context(), log, 3);
  driver.shortTimeouts = &shortTimeouts;
  RunPolls(driver, 2);
  EXPECT_EQ(driver.errorCount, 6);
  EXPECT_EQ(pty.Read(100, 1s), "QQQQQQ") << "every query went out";
  driver.Stop();
}

TEST_F(FailingLineTest, PortThatVanishesMidRunKeepsTheWorkerAlive) {
  test::PtyPair pty;
  ASSERT_TRUE(pty.ok()) << pty.error();
  folder.WriteIni("[Communication]\nComm Device=" + pty.slavePath() + "\n");
  ProbeDriver driver(Context(), log, 3);
  driver.shortTimeouts = &shortTimeouts;
  int done = 0;
  driver.SetPollDoneHandler([&] {
    ++done;
    if (done == 1) pty.ClosePeer();
    if (done < 4) driver.pollEvent.Set();
  });
  driver.Start();
  auto deadline = Steady::now() + 60s;
  while (done < 4 && Steady::now() < deadline) dispatcher.WaitAndDrain(50ms);
  EXPECT_EQ(done, 4);
  EXPECT_EQ(driver.errorCount, 12);
  auto start = Steady::now();
  driver.Stop();
  EXPECT_LT(Steady::now() - start, 10s);
}

// A USB adapter unplugged and plugged in again: the device comes back at the same path
// (here a link that is pointed at a new pseudo-terminal). The worker reopens it with
// back-off, the gap counts as errors, and the state shows the loss and the return.
TEST_F(FailingLineTest, ADeviceThatComesBackAtTheSamePathIsReopened) {
  auto first = std::make_unique<test::PtyPair>();
  test::PtyPair second;
  ASSERT_TRUE(first->ok() && second.ok());
  const std::filesystem::path link = folder.path() / "ttyUSB0";
  std::filesystem::create_symlink(first->slavePath(), link);
  folder.WriteIni("[Communication]\nComm Device=" + link.string() + "\n");
  CallLog calls;
  ProbeDriver driver(Context(), calls, 1);
  driver.shortTimeouts = &shortTimeouts;
  std::atomic<int> done = 0;
  std::atomic<bool> sawLineDown = false;
  driver.SetPollDoneHandler([&] {
    if (++done == 1) {
      first->ClosePeer();   // unplugged
      std::filesystem::remove(link);
      std::filesystem::create_symlink(second.slavePath(), link);   // plugged in again
    }
    if (driver.lineDown.load() != 0) {
      sawLineDown = true;
      EXPECT_NE(ReadCommState(driver).problem.find(link.string()), std::string::npos);
    }
    driver.pollEvent.Set();
  });
  driver.Start();
  std::string received;
  const auto deadline = Steady::now() + 20s;
  while (received.empty() && Steady::now() < deadline) {
    dispatcher.WaitAndDrain(50ms);
    received = second.Read(16, 10ms);
  }
  EXPECT_EQ(received.substr(0, 1), "Q") << "the reopened line carries the queries";
  EXPECT_TRUE(sawLineDown.load());
  EXPECT_GE(driver.errorCount.load(), 2) << "the polls of the gap count as errors";
  int opens = 0;
  for (const auto& call : calls.Calls()) opens += call == "OpenPort";
  EXPECT_GE(opens, 2);
  driver.Stop();
  EXPECT_EQ(driver.lineDown.load(), 0);
}

TEST_F(FailingLineTest, AMissingDeviceIsNamedAtStartAndInTheState) {
  folder.WriteIni("[Communication]\nComm Device=/dev/kelvora-no-such-port\n");
  ProbeDriver driver(Context(), log, 1);
  RunPolls(driver, 2);
  EXPECT_EQ(driver.lineDown.load(), 1);
  const CommState state = ReadCommState(driver);
  EXPECT_EQ(state.kind, CommState::Kind::LineDown);
  EXPECT_EQ(state.errors, 2);
  EXPECT_EQ(CommStateText(state), "the serial device /dev/kelvora-no-such-port cannot be opened, 2 errors");
  driver.Stop();
}

TEST(CommStateTest, ConnectedThenNoAnswerAfterFiveSilentSeconds) {
  test::TestFolder folder;
  ControllerContext context;
  context.iniFile = folder.ini();
  CSerialController driver(context);
  driver.errorCount = 3;
  driver.lastAnswerMs = 10'000;
  const struct {
    std::int64_t now;
    const char* text;
  } cases[] = {{10'000, "Connected, 3 errors"}, {14'999, "Connected, 3 errors"},
               {15'000, "No answer for 5 s, 3 errors"}, {72'500, "No answer for 62 s, 3 errors"}};
  for (const auto& c : cases) EXPECT_EQ(CommStateText(ReadCommState(driver, c.now)), c.text) << c.now;
  driver.lastAnswerMs = -1;
  EXPECT_EQ(CommStateText(ReadCommState(driver, 0)), "No answer yet, 3 errors");
  driver.errorCount = 0;
  EXPECT_EQ(CommStateText(ReadCommState(driver, 0)), "Connected, 0 errors");
}

TEST(CommLog, DumpsFramesAsHexLinesUnderTheirMarkers) {
  EXPECT_EQ(CommLog::Format(">>", std::string("\x01\x03\x00\xff\x0a", 5)), ">>\r\n 1  3  0 ff  a \r\n");
  EXPECT_EQ(CommLog::Format("<<", ""), "<<\r\n\r\n");
}

TEST(CommLog, StartsAnewOnlyWhenEnabled) {
  test::TestFolder folder;
  auto logPath = folder.path() / "debug.txt";
  {
    std::FILE* old = std::fopen(logPath.c_str(), "w");
    std::fputs("old run\n", old);
    std::fclose(old);
  }
  folder.WriteIni("[System Parameters]\nDebug Communications=0\n");
  EXPECT_EQ(CommLog::OpenIfEnabled(platform::IniFile(folder.ini()), folder.path()), nullptr);
  EXPECT_TRUE(std::filesystem::exists(logPath)) << "left alone when logging is off";

  folder.WriteIni("[System Parameters]\nDebug Communications=1\n");
  {
    auto log = CommLog::OpenIfEnabled(platform::IniFile(folder.ini()), folder.path());
    ASSERT_NE(log, nullptr);
    log->Sent("\x10\x20");
    log->Received("\xab");
  }
  std::string text;
  std::FILE* f = std::fopen(logPath.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buffer[256];
  text.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
  std::fclose(f);
  EXPECT_EQ(text, ">>\r\n10 20 \r\n<<\r\nab \r\n");

  // The log's folder (a fresh state folder) is made when it is missing.
  const auto state = folder.path() / "state" / "kelvora";
  EXPECT_NE(CommLog::OpenIfEnabled(platform::IniFile(folder.ini()), state), nullptr);
  EXPECT_TRUE(std::filesystem::exists(state / "debug.txt"));
}

}  // namespace
}  // namespace kelvora::controllers
