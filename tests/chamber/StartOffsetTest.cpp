/*
 * Checks how ParseStartOffset reads typed start offsets into seconds and how FormatStartOffset
 * shows them. Parsing accepts colon-separated numbers filled from the right,
 * day/hour/minute/second letters in either case, and the text the formatter itself produces. Text
 * with no digits gives an empty optional. The formatter adds a day count only from one day upward
 * and shows negative offsets as zero.
 */
#include <gtest/gtest.h>

#include "chamber/StartOffset.h"

namespace kelvora::chamber {
namespace {

TEST(StartOffset, ParsesTypedTexts) {
  const struct {
    const char* text;
    std::int64_t seconds;
  } cases[] = {
      {"1:30:00", 5400},        // numbers fill from the right: h:m:s
      {"90", 5400},             // one plain number is minutes
      {"1.5", 90},
      {"2D 3H", 2 * 86400 + 3 * 3600},
      {"2d3h", 2 * 86400 + 3 * 3600},
      {"45s", 45},
      {"10M 30S", 630},
      {"1:30", 90},             // m:s
      {"1:02:03:04", 86400 + 2 * 3600 + 3 * 60 + 4},
      {"1D 2:00", 86400 + 120},
      {"  15  ", 900},
      {"2 Days 03:00:00", 2 * 86400 + 3 * 3600},   // the shown form reads back
  };
  // Every text must parse, and to exactly the seconds listed.
  for (const auto& c : cases) {
    const auto parsed = ParseStartOffset(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.seconds) << c.text;
  }
}

TEST(StartOffset, TextWithoutNumbersIsRefused) {
  EXPECT_FALSE(ParseStartOffset("").has_value());
  EXPECT_FALSE(ParseStartOffset("abc").has_value());
  EXPECT_FALSE(ParseStartOffset(":").has_value());
}

TEST(StartOffset, FormatsBelowAndAboveOneDay) {
  EXPECT_EQ(FormatStartOffset(5400), "01:30:00");
  EXPECT_EQ(FormatStartOffset(86399), "23:59:59");
  // 86461 s is one day plus 61 s, shown as "1 Days 00:01:01".
  EXPECT_EQ(FormatStartOffset(86400 + 61), "1 Days 00:01:01");
  EXPECT_EQ(FormatStartOffset(-5), "00:00:00");
}

}  // namespace
}  // namespace kelvora::chamber
