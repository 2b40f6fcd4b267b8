/*
 * Maps string numbers to their stored texts and builds stop-code messages from them.
 * StringResource serves the chamber reason table from kChamberStopStringBase upward and hands the
 * Tira alarm range to the controller driver's table. StopCodeText takes its string number either
 * from an explicit id or from the code's low twelve bits, and it substitutes an argument through
 * FormatWithArg only in the second case.
 */
#include "chamber/StopCodes.h"

#include "controllers/TiraAlarms.h"

#include <array>
#include <cstdio>

namespace kelvora::chamber {

// Compilation fails if the chamber's alarm string base and the controller table's first number
// ever differ, so the numbers the header gives for alarm texts always reach the forwarded range.
static_assert(kTiraAlarm1StringBase == controllers::kTiraAlarmStringFirst);

namespace {

// Reasons 0x00..0x46 of the stop-code strings; empty entries have no string.
constexpr std::array<std::string_view, 0x47> kStopTexts = {
    "Starting",
    "Running Test",
    "End of Timed Test",
    "",
    "Starting Scheduled Test",
    "Stop Button Pressed",
    "Controller Alarm#1",
    "Controller Alarm#2",
    "Test Parameters Changed",
    "",
    "Remote Input Start",
    "Remote Input Stop",
    "Remote File Start",
    "Remote File Stop",
    "Channel 1 Vibration Exceeded High Limit",
    "Channel 2 Vibration Exceeded High Limit",
    "Channel 3 Vibration Exceeded High Limit",
    "Channel 4 Vibration Exceeded High Limit",
    "Channel 5 Vibration Exceeded High Limit",
    "Channel 6  Vibration Exceeded High Limit",
    "Channel 7 Vibration Exceeded High Limit",
    "Channel 8 Vibration Exceeded High Limit",
    "Channel 9 Vibration Exceeded High Limit",
    "Channel 10 Vibration Exceeded High Limit",
    "Channel 11 Vibration Exceeded High Limit",
    "Channel 12 Vibration Exceeded High Limit",
    "Channel 13 Vibration Exceeded High Limit",
    "Channel 14 Vibration Exceeded High Limit",
    "Channel 15 Vibration Exceeded High Limit",
    "Channel 16 Vibration Exceeded High Limit",
    "Vibration Controller PV Exceeded High Limit",
    "Product Temp Exceeded High Limit",
    "Air Temp Exceeded High Limit",
    "Channel 3 Temp  Exceeded High Limit",
    "Channel 4 Temp  Exceeded High Limit",
    "Channel 5 Temp  Exceeded High Limit",
    "Channel 6 Temp  Exceeded High Limit",
    "Channel 7 Temp  Exceeded High Limit",
    "Channel 8 Temp  Exceeded High Limit",
    "Channel 9 Temp  Exceeded High Limit",
    "Channel 10 Temp  Exceeded High Limit",
    "Channel 11 Temp  Exceeded High Limit",
    "Channel 12 Temp  Exceeded High Limit",
    "Channel 13 Temp  Exceeded High Limit",
    "Channel 14 Temp  Exceeded High Limit",
    "Channel 15 Temp  Exceeded High Limit",
    "Channel 16 Temp  Exceeded High Limit",
    "Product Temp Below Low Limit",
    "Air Temp Below Low Limit",
    "Channel 3 Temp  Below Low Limit",
    "Channel 4 Temp  Below Low Limit",
    "Channel 5 Temp  Below Low Limit",
    "Channel 6 Temp  Below Low Limit",
    "Channel 7 Temp  Below Low Limit",
    "Channel 8 Temp  Below Low Limit",
    "Channel 9 Temp  Below Low Limit",
    "Channel 10 Temp  Below Low Limit",
    "Channel 11 Temp  Below Low Limit",
    "Channel 12 Temp  Below Low Limit",
    "Channel 13 Temp  Below Low Limit",
    "Channel 14 Temp  Below Low Limit",
    "Channel 15 Temp  BelowLow Limit",
    "Channel 16 Temp  Below Low Limit",
    "Emergency Stop",
    "Invalid Remote Test",
    "Humidity  Exceeded High Limit",
    "Unable to read vibration data",
    "Unable to read temperature data",
    "Unable to read digital IO",
    "Error reading vibration data",
    "Error setting output",
};

}  // namespace

std::optional<std::string_view> StringResource(int id) {
  std::string_view text;
  if (id >= kChamberStopStringBase &&
      id < kChamberStopStringBase + static_cast<int>(kStopTexts.size())) {
    // The index is the offset from the base: 0x9705 gives index 5, "Stop Button Pressed". Empty
    // slots such as index 3 and 9 fall through to nullopt below.
    text = kStopTexts[static_cast<std::size_t>(id - kChamberStopStringBase)];
  } else if (id >= controllers::kTiraAlarmStringFirst && id <= controllers::kTiraAlarmStringLast) {
    // The controller's own table holds these texts; one copy serves both.
    return controllers::TiraAlarmString(id);
  }
  // Numbers outside both ranges also arrive here with empty text and give nullopt.
  if (text.empty()) return std::nullopt;
  return text;
}

namespace {

// The stored strings carry no conversions today; a "%d"-style one (d, i, u, x) takes
// the argument, "%%" is a percent sign, anything else is copied as it stands.
std::string FormatWithArg(std::string_view format, int arg) {
  std::string out;
  out.reserve(format.size() + 12);
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    // A '%' as the last character has nothing after it to form a conversion and is copied as it
    // stands.
    if (c != '%' || i + 1 >= format.size()) {
      out += c;
      continue;
    }
    const char next = format[i + 1];
    char number[16];
    if (next == 'd' || next == 'i' || next == 'u' || next == 'x') {
      // Builds a two-character format, so snprintf only ever sees one integer conversion with the
      // int argument. The 16-byte buffer holds any int in decimal or hex.
      const char spec[3] = {'%', next, '\0'};
      std::snprintf(number, sizeof number, spec, arg);
      out += number;
      ++i;
    } else if (next == '%') {
      out += '%';
      ++i;
    } else {
      // Only the '%' is copied here; the character after it is copied on the next pass.
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string StopCodeText(int code, int arg, int textId) {
  // The class bits are dropped, so both 0x0705 and 0x1705 give 0x9000 | 0x705 = 0x9705.
  const int id = textId >= 0 ? textId : (kStopCodeStringFlag | (code & 0xFFF));
  const auto text = StringResource(id);
  if (!text) return "Unknown stop code";
  // An explicit textId's string is returned verbatim even when `arg` is given, and a negative
  // `arg` leaves any conversions unreplaced.
  if (textId < 0 && arg >= 0) return FormatWithArg(*text, arg);
  return std::string(*text);
}

}  // namespace kelvora::chamber
