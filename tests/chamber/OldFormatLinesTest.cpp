// The line reader of the old text formats: the 47-character buffer, line ends, missing
// lines and text that is not a number.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "chamber/OldFormatLines.h"

namespace kelvora::chamber::testing {
namespace {

// Views the string's bytes without copying, so the string must outlive the reader built on the
// span.
std::span<const std::uint8_t> Span(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(OldFormatLines, NumbersAreTheLeadingNumberOfTheLineOrZero) {
  struct Case {
    const char* line;
    double real;
    int integer;
  };
  // "0x1FF" reads 511 through Real() but 0 through Integer(), whose parse stops at the x; "1,5"
  // stops at the comma; text with no leading number reads 0.
  const Case cases[] = {
      {"12.5", 12.5, 12},      {"  -3.25e1 kg", -32.5, -3}, {"7x", 7.0, 7},
      {"abc", 0.0, 0},         {"", 0.0, 0},                {"0x1FF", 511.0, 0},
      {"\x01\xff", 0.0, 0},    {"1,5", 1.0, 1},              {"+42", 42.0, 42},
  };
  for (const Case& c : cases) {
    // Each line is written twice because Real() and Integer() each take one line, so the second
    // call reads the copy.
    const std::string text = std::string(c.line) + "\n" + c.line + "\n";
    OldFormatLines lines(Span(text));
    EXPECT_DOUBLE_EQ(lines.Real(), c.real) << '"' << c.line << '"';
    EXPECT_EQ(lines.Integer(), c.integer) << '"' << c.line << '"';
  }
}

TEST(OldFormatLines, LineEndsAreLfOrCrLfAndTheLastLineNeedsNone) {
  // In "three\r\r\n" only the CR right before the LF counts as line end, and "four" reads without
  // any end.
  const std::string text = "one\r\ntwo\nthree\r\r\nfour";
  OldFormatLines lines(Span(text));
  EXPECT_EQ(lines.Text(), "one");
  EXPECT_EQ(lines.Text(), "two");
  EXPECT_EQ(lines.Text(), "three\r") << "only the CR of the line end goes";
  EXPECT_EQ(lines.Text(), "four");
  EXPECT_EQ(lines.NextLineNumber(), 5);
}

TEST(OldFormatLines, LinesPastTheEndReadEmptyAndZero) {
  const std::string text = "5\n";
  OldFormatLines lines(Span(text));
  EXPECT_EQ(lines.Integer(), 5);
  // Past the last line every read gives empty text or zero, however often it is called.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lines.Text(), "");
    EXPECT_EQ(lines.Real(), 0.0);
  }
  OldFormatLines empty(std::span<const std::uint8_t>{});
  EXPECT_EQ(empty.Integer(), 0);
}

TEST(OldFormatLines, LongLinesKeep47CharactersAndTheNextLineStaysInPlace) {
  const std::string long60(60, 'a');
  const std::string exact47(47, 'b');
  // A long line is cut to 47 characters but skipped up to its LF or CRLF, so the number after it
  // stays in place.
  const std::string text = long60 + "\n1.5\n" + exact47 + "\n2.5\n" + long60 + "\r\n3.5";
  OldFormatLines lines(Span(text));
  EXPECT_EQ(lines.Text(), std::string(47, 'a'));
  EXPECT_EQ(lines.Real(), 1.5);
  EXPECT_EQ(lines.Text(), exact47);
  EXPECT_EQ(lines.Real(), 2.5);
  EXPECT_EQ(lines.Text(), std::string(47, 'a'));
  EXPECT_EQ(lines.Real(), 3.5);
}

TEST(OldFormatLines, AZeroByteEndsTheLineTextButNotTheLine) {
  // The zero byte cuts the text to "ab" while the reader still moves past "cd" to the LF.
  const std::string text = std::string("ab\0cd\n", 6) + std::string("\0\n9\n", 4);
  OldFormatLines lines(Span(text));
  EXPECT_EQ(lines.Text(), "ab");
  EXPECT_EQ(lines.Real(), 0.0);
  EXPECT_EQ(lines.Integer(), 9);
}

TEST(OldFormatLines, SkipCountsLinesAndStoredFloatsSaturate) {
  const std::string text = "1\n2\n3\n4\n";
  OldFormatLines lines(Span(text));
  lines.Skip(2);
  EXPECT_EQ(lines.Integer(), 3);
  // Values beyond float range become signed infinity, others round to the nearest float, and NaN
  // stays NaN.
  EXPECT_EQ(ToStoredFloat(1e300), INFINITY);
  EXPECT_EQ(ToStoredFloat(-1e300), -INFINITY);
  EXPECT_EQ(ToStoredFloat(-299.9), -299.9f);
  EXPECT_TRUE(std::isnan(ToStoredFloat(NAN)));
}

}  // namespace
}  // namespace kelvora::chamber::testing
