/*
 * Tests the serial status output: port settings read from chamber.ini point at a pseudo-terminal,
 * a virtual clock drives the main cycle, and its sendStatus hook expands the status template and
 * hands the line to the sender's thread, which writes it to the port. Further tests cover a port
 * that cannot be opened, where the thread runs on and sends are dropped, and the defaults and
 * length cap applied when keys are missing.
 */
#include <gtest/gtest.h>

#include <string>

#include "output/StatusSender.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "station/MainCycle.h"
#include "support/Pty.h"
#include "support/TempFolder.h"

namespace kelvora::output {
namespace {

using namespace std::chrono_literals;

TEST(StatusSender, SendsTimeAndStopCodeLinesAboutOnceASecond) {
  test::PtyPair pty;
  ASSERT_TRUE(pty.ok()) << pty.error();
  test::TempFolder folder;
  platform::IniFile ini(folder / "chamber.ini");
  ASSERT_TRUE(ini.WriteInt("StatusCom", "Comm Port", 3));
  // The explicit device path sends output to the pty's slave end, so the test can read what was
  // written.
  ASSERT_TRUE(ini.WriteString("StatusCom", "Comm Device", pty.slavePath()));
  ASSERT_TRUE(StatusOutputConfigured(ini));

  StatusSender sender(StatusSender::OpenerFor(ReadStatusPortSettings(ini)));
  ASSERT_TRUE(sender.Start());

  platform::VirtualClock clock;
  automation::ScheduleFlags schedule;
  std::string timeText = "Dec 12, 2026 21:40:50";
  std::string stopText = "Running Test";
  // Any name other than "Time" writes the stop text, but only "Time" and "StopCode" report
  // success.
  struct : TagExpander {
    std::string *time, *stop;
    bool ExpandParam(std::string_view name, std::string& out) override {
      out += name == "Time" ? *time : *stop;
      return name == "Time" || name == "StopCode";
    }
  } tags;
  tags.time = &timeText;
  tags.stop = &stopText;
  std::string buffer;
  int sends = 0;
  station::MainCycleHooks hooks;
  // The cycle only sends status while the chamber reports ready.
  hooks.chamberReady = [] { return true; };
  hooks.sendStatus = [&] {
    SendStatusMessage(sender, ini, tags, buffer);
    ++sends;
  };
  station::MainCycle cycle(clock, schedule, hooks);
  cycle.SetStatusOutput(true);

  std::vector<std::string> lines;
  // 35 ticks of 100 ms is 3.5 virtual seconds; at about one send a second that gives 3 sends. Each
  // line is read right after its send, so it is matched with the tick that caused it.
  for (int tick = 0; tick < 35; ++tick) {   // 3.5 s of ticks
    clock.Advance(100ms);
    const int before = sends;
    cycle.Tick();
    if (sends != before) lines.push_back(pty.ReadUntil("\r\n", 5s));
  }
  EXPECT_EQ(sends, 3);
  ASSERT_EQ(lines.size(), 3u);
  for (const auto& line : lines) EXPECT_EQ(line, "Dec 12, 2026 21:40:50\tRunning Test\r\n");
  sender.Stop();
  EXPECT_FALSE(sender.running());
}

TEST(StatusSender, UnopenablePortLeavesTheThreadRunningWithoutOutput) {
  // An opener that returns no port: Start still succeeds, Send is discarded, and the thread stays
  // up until Stop.
  StatusSender sender([] { return std::unique_ptr<platform::SerialLine>(); });
  ASSERT_TRUE(sender.Start());
  sender.Send("ignored");
  EXPECT_TRUE(sender.running());
  sender.Stop();
  EXPECT_FALSE(sender.running());
}

// With an empty ini the output is not configured and the default template applies; a 300-character
// template is cut to 255, a missing port is 1, "Even" parity becomes 'E', and 2 stop bits are
// stored as encoding 1.
TEST(StatusSender, PortKeysAndTemplateDefaults) {
  test::TempFolder folder;
  platform::IniFile ini(folder / "chamber.ini");
  EXPECT_FALSE(StatusOutputConfigured(ini));
  EXPECT_EQ(ReadStatusTemplate(ini), "[PARAM:Time]\t[PARAM:StopCode]");
  ASSERT_TRUE(ini.WriteString("StatusCom", "Status Message", std::string(300, 'x')));
  EXPECT_EQ(ReadStatusTemplate(ini).size(), 255u);
  ASSERT_TRUE(ini.WriteString("StatusCom", "Parity", "Even"));
  ASSERT_TRUE(ini.WriteInt("StatusCom", "StopBits", 2));
  const auto settings = ReadStatusPortSettings(ini);
  EXPECT_EQ(settings.commPort, 1);
  EXPECT_EQ(settings.line.parity, 'E');
  EXPECT_EQ(settings.line.stopBitsEncoding, 1);
}

}  // namespace
}  // namespace kelvora::output
