/*
 * Checks the text StopCodeText gives for recorded stop codes. It covers ordinary reasons, alarm
 * and limit texts whose irregular spacing is kept exactly, and codes with no text, which all give
 * "Unknown stop code". An optional third argument picks a text by id and overrides the code. An
 * unknown id gives the unknown text even for a code that has one.
 */
#include <gtest/gtest.h>

#include "chamber/StopCodes.h"

namespace kelvora::chamber {
namespace {

TEST(StopCodes, TextsOfTheCodesTheEngineRecords) {
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {0x0700, "Starting"},
      {0x0701, "Running Test"},
      {0x0702, "End of Timed Test"},
      {0x0705, "Stop Button Pressed"},
      {0x1706, "Controller Alarm#1"},
      {0x1707, "Controller Alarm#2"},
      {0x1708, "Test Parameters Changed"},
      {0x170D, "Remote File Stop"},
      {0x2745, "Error reading vibration data"},
      {0x2746, "Error setting output"},
      {0x2741, "Humidity  Exceeded High Limit"},
  };
  // std::hex makes a failure print the code in the same hex form as the table.
  for (const auto& c : cases) EXPECT_EQ(StopCodeText(c.code), c.text) << std::hex << c.code;
}

TEST(StopCodes, OddSpacingOfTheLimitTextsIsKept) {
  EXPECT_EQ(StopCodeText(0x2713), "Channel 6  Vibration Exceeded High Limit");
  EXPECT_EQ(StopCodeText(0x2712), "Channel 5 Vibration Exceeded High Limit");
  EXPECT_EQ(StopCodeText(0x271D), "Channel 16 Vibration Exceeded High Limit");
  EXPECT_EQ(StopCodeText(0x271F), "Product Temp Exceeded High Limit");
  EXPECT_EQ(StopCodeText(0x2721), "Channel 3 Temp  Exceeded High Limit");
  EXPECT_EQ(StopCodeText(0x272E), "Channel 16 Temp  Exceeded High Limit");
  EXPECT_EQ(StopCodeText(0x2731), "Channel 3 Temp  Below Low Limit");
  EXPECT_EQ(StopCodeText(0x273D), "Channel 15 Temp  BelowLow Limit");
  EXPECT_EQ(StopCodeText(0x273E), "Channel 16 Temp  Below Low Limit");
  EXPECT_EQ(StopCodeText(0x273F), "Emergency Stop");
}

TEST(StopCodes, MissingStringsGiveUnknownStopCode) {
  EXPECT_EQ(StopCodeText(0x0703), "Unknown stop code");   // reason 3 has no text
  EXPECT_EQ(StopCodeText(0x0709), "Unknown stop code");
  EXPECT_EQ(StopCodeText(0x0747), "Unknown stop code");   // past the table
  EXPECT_EQ(StopCodeText(0x0602), "Unknown stop code");   // another test kind
  // A text id that is not known overrides even a code that has its own text.
  EXPECT_EQ(StopCodeText(0x0700, -1, 12345), "Unknown stop code");
}

TEST(StopCodes, ExplicitTextIdAndTiraAlarmTexts) {
  // With a text id, the alarm text comes from the id, whatever the code, and keeps its trailing
  // spaces.
  EXPECT_EQ(StopCodeText(0x1706, -1, 39003), "Power fail   64.3  ");
  EXPECT_EQ(StopCodeText(0x1707, -1, 39016), "Low stage compressor overload cutout   65.0  ");
  EXPECT_EQ(StopCodeText(0x1707, -1, 39031), "Max intermediate fluid level   65.15  ");
  EXPECT_EQ(StopCodeText(0x1706, -1, 39043), "Smoke detector   66.11  ");
  // The second argument leaves a text without a conversion unchanged.
  EXPECT_EQ(StopCodeText(0x0702, 5), "End of Timed Test");   // no conversion in the text
}

}  // namespace
}  // namespace kelvora::chamber
