// The smaller pieces of the desktop program: file filters, the notice window's width,
// the window-placement record, the program's own options and the hand-over socket.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>

#include "QtTestApp.h"
#include "config/WindowPlacement.h"
#include "ui/ControlApp.h"
#include "ui/NoticeMessage.h"
#include "ui/QtPrompt.h"
#include "ui/SingleInstance.h"

namespace kelvora::ui {
namespace {

TEST(QtFileFilterTest, TurnsPipeFiltersIntoQtNameFilters) {
  struct Case { const char* in; const char* out; };
  // Each input pairs a description and a pattern with '|' and ends the list with '||'. Pairs
  // become entries joined by ';;'. A description without parentheses gets its patterns appended in
  // them, with ';' turned into spaces, and an empty filter gives an empty one.
  const Case cases[] = {
      {"Chamber Profiles (*.qcp)|*.qcp|All Profiles (*.q?p)|*.q?p||",
       "Chamber Profiles (*.qcp);;All Profiles (*.q?p)"},
      {"Old Chamber Data (*.rsk)|*.rsk||", "Old Chamber Data (*.rsk)"},
      {"Data|*.qcd;*.rsk", "Data (*.qcd *.rsk)"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(QtFileFilter(c.in).toStdString(), c.out) << c.in;
}

TEST(NoticeMessageTest, WidestLineSetsTheWidthUpTo500Pixels) {
  kelvora::testing::TestApplication();
  const QFontMetrics metrics(QApplication::font());
  const QString shortText = "Short\nA somewhat longer line";
  // The expected width is the longer of the two lines plus two pixels.
  EXPECT_EQ(CNoticeMessage::TextWidth(metrics, shortText),
            metrics.horizontalAdvance("A somewhat longer line") + 2);
  const QString longLine(400, 'W');
  // Four hundred W's run past the limit, so the width is capped rather than measured.
  EXPECT_EQ(CNoticeMessage::TextWidth(metrics, longLine), CNoticeMessage::kMaxLineWidth);
  // A long line wraps into more lines, so the window grows in height, not width.
  CNoticeMessage oneLine("Short", "Notice");
  CNoticeMessage wrapped(QString("word ").repeated(200), "Notice");
  oneLine.adjustSize();
  wrapped.adjustSize();
  EXPECT_LE(wrapped.width(), CNoticeMessage::kMaxLineWidth + 100);
  // Two hundred repeats of "word " make a thousand characters, so the wrapped window must be more
  // than three lines taller than the one-line window.
  EXPECT_GT(wrapped.height(), oneLine.height() + 3 * metrics.height());
}

TEST(WindowPlacementTest, OnlyA44ByteRecordWithAWellFormedRectangleIsUsed) {
  // The rectangle is left 10, top 20, right 810, bottom 620, shown maximized.
  const auto bytes = config::EncodeWindowPlacement({10, 20, 810, 620}, true);
  const auto placement = config::ParseWindowPlacement(bytes);
  ASSERT_TRUE(placement.has_value());
  EXPECT_EQ(placement->showState, config::kShowMaximized);
  EXPECT_EQ(placement->normal.left, 10);
  EXPECT_EQ(placement->normal.bottom, 620);
  EXPECT_EQ(bytes[0], 44);

  std::vector<std::uint8_t> longer(bytes.begin(), bytes.end());
  longer.push_back(0);
  // One byte too many (45) or too few (43) is refused even when the rest of the record is valid.
  EXPECT_FALSE(config::ParseWindowPlacement(longer).has_value());
  EXPECT_FALSE(config::ParseWindowPlacement(std::span(bytes).first(43)).has_value());
  // Left equal to right gives zero width, and a top of 700 below the bottom of 620 is inverted;
  // both are refused.
  EXPECT_FALSE(config::ParseWindowPlacement(config::EncodeWindowPlacement({10, 20, 10, 620}, false)).has_value());
  EXPECT_FALSE(config::ParseWindowPlacement(config::EncodeWindowPlacement({10, 700, 810, 620}, false)).has_value());
}

TEST(ParseArgumentsTest, KeepsTheFilesAndTakesTheProgramsOwnOptions) {
  // Option values are consumed along with their options, and the remaining arguments are joined
  // again, quoting the one that holds a space.
  const StartOptions o = ParseArguments({"--data-path", "/tmp/d", "/tmp/a b.qcp", "--new-instance",
                                         "--time-scale", "60", "x.qcd"});
  EXPECT_EQ(o.dataPath, "/tmp/d");
  EXPECT_FALSE(o.singleInstance);
  EXPECT_DOUBLE_EQ(o.timeScale, 60.0);
  EXPECT_EQ(o.commandLine, "\"/tmp/a b.qcp\" x.qcd");
  // Slash-prefixed arguments are not taken as options and pass through unquoted.
  EXPECT_EQ(ParseArguments({"/print", "report.qcd"}).commandLine, "/print report.qcd");
}

TEST(SingleInstanceTest, ASecondStartHandsOverItsCommandLineOrOnlyRaises) {
  kelvora::testing::TestApplication();
  const QString name = QString("kelvora-test-%1").arg(QCoreApplication::applicationPid());
  EXPECT_FALSE(SingleInstance::HandOver(name, "x.qcp", 200));   // nobody listens yet

  SingleInstance running;
  ASSERT_TRUE(running.Listen(name));
  QStringList received;
  int raised = 0;
  QObject::connect(&running, &SingleInstance::commandLineReceived, [&](const QString& t) { received << t; });
  QObject::connect(&running, &SingleInstance::raiseRequested, [&] { ++raised; });
  // Waits on the raise count because every hand-over raises the window, polling events for at most
  // ten seconds.
  auto waitFor = [&](int n) {
    QElapsedTimer t;
    t.start();
    while (raised < n && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  };

  ASSERT_TRUE(SingleInstance::HandOver(name, "/data/Profiles/Warm.qcp"));
  waitFor(1);
  ASSERT_EQ(received.size(), 1);
  EXPECT_EQ(received[0], "/data/Profiles/Warm.qcp");

  ASSERT_TRUE(SingleInstance::HandOver(name, ""));   // no arguments: only brought forward
  waitFor(2);
  EXPECT_EQ(raised, 2);
  // The empty hand-over raised the window but delivered no command line.
  EXPECT_EQ(received.size(), 1);

  ASSERT_TRUE(SingleInstance::HandOver(name, QString(5000, 'a')));   // cut to 3000 characters
  waitFor(3);
  ASSERT_EQ(received.size(), 2);
  // The 5000-character line arrives 3000 characters long.
  EXPECT_EQ(received[1].size(), 3000);
}

}  // namespace
}  // namespace kelvora::ui
