/*
 * Tests how sample text is parsed into per-channel columns: accepted inputs must give an empty
 * error and the expected columns, and refused inputs must give their exact message and no channels
 * at all.
 */
#include "analysis/SampleText.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvora::analysis {
namespace {

SampleText Parse(const std::string& text) {
  // Hands the string's bytes over as a byte span; no terminator is included.
  return ParseSampleText({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

TEST(ParseSampleText, ReadsOneOrManyColumns) {
  struct Case {
    const char* text;
    std::vector<std::vector<float>> channels;
  };
  // Values may be split by commas, tabs or spaces, lines may end in CRLF, blank lines are skipped
  // and a leading plus is allowed. Each column becomes one channel, so "1,2 / 3,4" gives {1,3} and
  // {2,4}.
  const Case cases[] = {
      {"1\n2.5\n-3e-2\n", {{1.0f, 2.5f, -0.03f}}},
      {"1,2\r\n3,4\r\n", {{1.0f, 3.0f}, {2.0f, 4.0f}}},
      {"1\t2\t3\n\n  4 \t 5\t+6\n", {{1.0f, 4.0f}, {2.0f, 5.0f}, {3.0f, 6.0f}}},
      {"7", {{7.0f}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const SampleText parsed = Parse(c.text);
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.channels, c.channels);
  }
}

TEST(ParseSampleText, RefusesWhatIsNotAColumnOfNumbers) {
  struct Case {
    const char* text;
    const char* error;
  };
  // 1e39 fits a double but not a float and is refused; hex is refused; a blank between commas is
  // read as an empty value; 17 columns exceed the 16-channel limit.
  const Case cases[] = {
      {"", "no samples"},
      {"\n \r\n", "no samples"},
      {"1\nabc\n", "line 2: 'abc' is not a finite number"},
      {"1,2\n3\n", "line 2: fewer values than on the lines before"},
      {"1\n2,3\n", "line 2: more values than on the lines before"},
      {"1,,2\n", "line 1: '' is not a finite number"},
      {"nan\n", "line 1: 'nan' is not a finite number"},
      {"1e999\n", "line 1: '1e999' is not a finite number"},
      {"1e39\n", "line 1: '1e39' is not a finite number"},
      {"0x10\n", "line 1: '0x10' is not a finite number"},
      {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17\n", "line 1: more than 16 channels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const SampleText parsed = Parse(c.text);
    EXPECT_EQ(parsed.error, c.error);
    // Any error throws away all channels, including those from lines read before the error.
    EXPECT_TRUE(parsed.channels.empty());
  }
}

}  // namespace
}  // namespace kelvora::analysis
