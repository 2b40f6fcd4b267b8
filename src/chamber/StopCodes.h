#pragma once
// Stop codes: why a test started or stopped. Bits 12..15 are a class, bits 8..11 the
// test kind (7, the chamber test), bits 0..7 the reason. The text of a code is the
// string numbered 0x9000 | (code & 0xFFF); the controller alarm texts of the Tira
// driver live in the same string table (39000.., 39016..).
#include <optional>
#include <string>
#include <string_view>

namespace kelvora::chamber {

namespace stopcode {
inline constexpr int kStarting = 0x0700;
inline constexpr int kRunningTest = 0x0701;
inline constexpr int kEndOfTimedTest = 0x0702;
inline constexpr int kStartingScheduledTest = 0x0704;
inline constexpr int kStopButtonPressed = 0x0705;
inline constexpr int kControllerAlarm1 = 0x1706;
inline constexpr int kControllerAlarm2 = 0x1707;
inline constexpr int kTestParametersChanged = 0x1708;
inline constexpr int kRemoteFileStop = 0x170D;
inline constexpr int kDeviceNotReady = 0x2745;   // "Error reading vibration data"
}  // namespace stopcode

inline constexpr int kStopCodeStringFlag = 0x9000;   // string = flag | (code & 0xFFF)
inline constexpr int kChamberStopStringBase = 0x9700;   // 38656, test kind 7, reason 0
inline constexpr int kTiraAlarm1StringBase = 39000;   // bit i of alarmWord1
inline constexpr int kTiraAlarm2StringBase = 39016;   // bit i of alarmWord2

// The string table entry, exactly as stored (odd spacing included); nullopt when the
// number has no string.
std::optional<std::string_view> StringResource(int id);

// RecordStopCode's text rule: the string `textId` when it is >= 0, otherwise the
// stop-code string of `code`, used as a format with `arg` when `arg` >= 0. A missing
// string gives "Unknown stop code".
std::string StopCodeText(int code, int arg = -1, int textId = -1);

}  // namespace kelvora::chamber
