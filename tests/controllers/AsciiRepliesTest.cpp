// The reply readers of the line-oriented controllers, over scripted read results.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "controllers/ascii/CommandFormat.h"
#include "controllers/ascii/ReplyAssembler.h"
#include "controllers/ascii/ReplyParsers.h"

namespace kelvora::controllers::ascii {
namespace {

// What successive read calls of the serial line return; empty once the script is used up.
struct ScriptedReads {
  // Handed out front first, one per call.
  std::deque<std::string> chunks;
  // Counts every call, including those after the script ran out, so tests can check how many reads
  // the assembler made.
  int calls = 0;
  // The callable captures this, so the ScriptedReads must outlive every copy of it.
  ReplyAssembler::ReadOnce AsRead() {
    return [this] {
      ++calls;
      if (chunks.empty()) return std::string();
      std::string chunk = chunks.front();
      chunks.pop_front();
      return chunk;
    };
  }
};

// One read holds four CR LF lines. Each Next returns one line with its ending and keeps the rest,
// so no second read is made.
TEST(ReplyAssembler, MultiLineReplyInOneReadKeepsEveryLine) {
  ScriptedReads reads{{"25.0\r\n2.5+1\r\n40.0\r\n1.5\r\n"}};
  ReplyAssembler assembler;
  const auto read = reads.AsRead();
  EXPECT_EQ(assembler.Next(read, LfLineEnd, "ER\n"), "25.0\r\n");
  EXPECT_EQ(assembler.Next(read, LfLineEnd, "ER\n"), "2.5+1\r\n");
  EXPECT_EQ(assembler.Next(read, LfLineEnd, "ER\n"), "40.0\r\n");
  EXPECT_EQ(assembler.Next(read, LfLineEnd, "ER\n"), "1.5\r\n");
  EXPECT_EQ(reads.calls, 1);
}

// A line in four pieces is joined over four reads, which is still within the read limit.
TEST(ReplyAssembler, LineSplitOverReadsIsJoined) {
  ScriptedReads reads{{"2", "5.", "0\r", "\n"}};
  ReplyAssembler assembler;
  EXPECT_EQ(assembler.Next(reads.AsRead(), LfLineEnd, "ER\n"), "25.0\r\n");
}

// Each case uses exactly kMaxReads reads before returning the fallback: silence, empty lines that
// never count as a reply, and a line whose end sits in a fifth chunk that is never read.
TEST(ReplyAssembler, GivesUpAfterFourReadsWithTheFallback) {
  struct Case {
    std::deque<std::string> chunks;
    std::string fallback;
  };
  const Case cases[] = {
      {{}, "ER\n"},                                // silence
      {{"\n", "\r\n", "\n", "\n"}, "?\n"},         // only empty lines
      {{"12", "34", "56", "78", "9\n"}, "ER\n"},   // the line ends after the fourth read
  };
  for (const auto& c : cases) {
    ScriptedReads reads{c.chunks};
    ReplyAssembler assembler;
    EXPECT_EQ(assembler.Next(reads.AsRead(), LfLineEnd, c.fallback), c.fallback);
    EXPECT_EQ(reads.calls, ReplyAssembler::kMaxReads);
  }
}

// After the fallback, the partial 12 stays pending, and the next call completes it with 3 and a
// line end into 123.
TEST(ReplyAssembler, PartialLineWaitsForItsEndUntilDiscarded) {
  ScriptedReads reads{{"12", "", "", ""}};
  ReplyAssembler assembler;
  EXPECT_EQ(assembler.Next(reads.AsRead(), LfLineEnd, "ER\n"), "ER\n");
  EXPECT_EQ(assembler.pending(), "12");
  reads.chunks = {"3\n"};
  EXPECT_EQ(assembler.Next(reads.AsRead(), LfLineEnd, "ER\n"), "123\n");

  reads.chunks = {"45"};
  EXPECT_EQ(assembler.Next(reads.AsRead(), LfLineEnd, "ER\n"), "ER\n");
  assembler.Discard();  // a new command: the stale half line must not join its answer
  reads.chunks = {"OK\n"};
  EXPECT_EQ(assembler.Next(reads.AsRead(), LfLineEnd, "ER\n"), "OK\n");
}

// Lines that never end must not grow the buffer: after 20 reads of 256 bytes, the pending text is
// still within kMaxPending.
TEST(ReplyAssembler, EndlessGarbageStaysBounded) {
  ReplyAssembler assembler;
  const auto read = [] { return std::string(256, 'x'); };
  for (int i = 0; i < 20; ++i) EXPECT_EQ(assembler.Next(read, LfLineEnd, "ER\n"), "ER\n");
  EXPECT_LE(assembler.pending().size(), ReplyAssembler::kMaxPending);
}

// The leading LF is skipped and the reply keeps the CR LF that ends it; a silent line returns the
// fallback passed in.
TEST(ReplyAssembler, CarriageReturnRepliesComeWhole) {
  ScriptedReads reads{{"\n+02", "53\r\n"}};
  ReplyAssembler assembler;
  // The LF left from the previous CR LF reply does not count as the end.
  EXPECT_EQ(assembler.Next(reads.AsRead(), CrReplyEnd, "BAD!\r"), "+0253\r\n");
  ScriptedReads silent;
  EXPECT_EQ(assembler.Next(silent.AsRead(), CrReplyEnd, "Error\r"), "Error\r");
}

// Reads are joined until ok or Error arrives, so the value line and ok come back as one reply.
// Error split over two reads comes back as Error with its CR.
TEST(ReplyAssembler, OkRepliesWaitForOkOrError) {
  ScriptedReads reads{{"25.3\r", "ok\r"}};
  ReplyAssembler assembler;
  EXPECT_EQ(assembler.Next(reads.AsRead(), OkReplyEnd, "Error\r"), "25.3\rok\r");
  ScriptedReads refused{{"Err", "or\r"}};
  EXPECT_EQ(assembler.Next(refused.AsRead(), OkReplyEnd, "Error\r"), "Error\r");
}

// A trailing signed number is a power of ten: 2.5+1 is 25 and -1.5-1 is -0.15. Plain decimals, a
// leading space or plus, and E notation also parse; ER, text and an empty line give no value.
TEST(ReplyParsers, SunNumbers) {
  struct Case {
    const char* line;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"2.5+1\r\n", 25.0},   {"1.234+2\n", 123.4}, {"-1.5-1\n", -0.15},
      {"2.5-1\n", 0.25},     {"25.00\n", 25.0},    {"  -40.5\r\n", -40.5},
      {"+7.5\n", 7.5},       {"1.0E+2\n", 100.0},  {"ER\n", std::nullopt},
      {"OK ER 5\n", std::nullopt}, {"\n", std::nullopt}, {"abc\n", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto value = ParseSunNumber(c.line);
    ASSERT_EQ(value.has_value(), c.value.has_value()) << c.line;
    if (value) {
      EXPECT_NEAR(*value, *c.value, 1e-9) << c.line;
    }
  }
}

// Replies are signed tenths: +0253 is 25.3 and -0100 is -10.0, and a leading space is read as
// positive. A lone sign, letters or a doubled sign give no value.
TEST(ReplyParsers, NavigatorTenths) {
  struct Case {
    const char* reply;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"+0253\r", 25.3},      {"-0100\r", -10.0},        {" 0500\r", 50.0},
      {"BAD!\r", std::nullopt}, {"", std::nullopt},      {"+\r", std::nullopt},
      {"+BAD\r", std::nullopt}, {"--100\r", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto value = ParseNavigatorTenths(c.reply);
    ASSERT_EQ(value.has_value(), c.value.has_value()) << c.reply;
    if (value) {
      EXPECT_NEAR(*value, *c.value, 1e-9) << c.reply;
    }
  }
  EXPECT_EQ(ParseNavigatorInteger("37\r"), 37);
  EXPECT_EQ(ParseNavigatorInteger("BAD!\r"), std::nullopt);
}

// A value is returned only when a number stands before ok and no Error appears in the reply.
TEST(ReplyParsers, SystemsPlusOkRule) {
  EXPECT_EQ(ParseSystemsPlusValue("25.5 ok\r"), 25.5);
  EXPECT_EQ(ParseSystemsPlusValue("-3.25\r\nok\r"), -3.25);
  EXPECT_EQ(ParseSystemsPlusValue("ok\r"), std::nullopt);       // ok at position 0
  EXPECT_EQ(ParseSystemsPlusValue("Error\r"), std::nullopt);
  EXPECT_EQ(ParseSystemsPlusValue("25.5 ok Error\r"), std::nullopt);
  EXPECT_EQ(ParseSystemsPlusValue("25.5\r"), std::nullopt);     // never said ok
  EXPECT_EQ(ParseSystemsPlusValue("what ok\r"), std::nullopt);  // no value before ok
  EXPECT_TRUE(IsSystemsPlusOk("ok\r"));
  EXPECT_FALSE(IsSystemsPlusOk("Error\r"));

  // Six true or false words before ok form a mask with the first word as bit 0, so true false true
  // false false true is 0b100101. Three words or a missing ok give no mask.
  EXPECT_EQ(ParseSystemsPlusEvents("true false true false false true ok\r"), 0b100101);
  EXPECT_EQ(ParseSystemsPlusEvents("true false true ok\r"), std::nullopt);
  EXPECT_EQ(ParseSystemsPlusEvents("true true true true true true\r"), std::nullopt);
}

TEST(ReplyParsers, JcReplies) {
  EXPECT_EQ(ParseJcNumber(" 25.3\r\n"), 25.3);
  EXPECT_EQ(ParseJcNumber("?\n"), std::nullopt);
  EXPECT_TRUE(IsJcLoopOff("  ---.-\r\n"));
  // Eight digits with the first as bit 0: 10000101 sets bits 0, 5 and 7, giving 0b10100001. Four
  // digits give no value.
  EXPECT_EQ(ParseJcEvents("10000101\r\n"), 0b10100001);
  EXPECT_EQ(ParseJcEvents("1000\r\n"), std::nullopt);
  EXPECT_EQ(ParseJcEvents("?\n"), std::nullopt);
}

// 7.25 is exact in binary and rounds to 7.2 as printf does, padded to width 5; 123.45 is stored
// slightly above and rounds up.
TEST(CommandFormat, NumbersIgnoreTheLocaleAndRoundLikePrintf) {
  EXPECT_EQ(FormatFixed(25.0, 2), "25.00");
  EXPECT_EQ(FormatFixed(-5.125, 4), "-5.1250");
  EXPECT_EQ(FormatFixed(7.25, 1, 5), "  7.2");
  EXPECT_EQ(FormatFixed(123.45, 1, 5), "123.5");
  // The value is sent in tenths with a minus or a space for its sign and a final CR, so -0.01
  // becomes a space and 0.
  EXPECT_EQ(NavigatorWrite("MANWSP3W", -5.0), "MANWSP3W-50\r");
  EXPECT_EQ(NavigatorWrite("MANWSP3W", 25.0), "MANWSP3W 250\r");
  EXPECT_EQ(NavigatorWrite("MANWSP1W", -0.01), "MANWSP1W 0\r");
}

}  // namespace
}  // namespace kelvora::controllers::ascii
