#pragma once
// The alarm texts of the Tira chamber, string numbers 39000..39043, exactly as the
// controller's documentation words them (trailing spaces included): bit i of register
// 64 is string 39000 + i, bit i of register 65 is 39016 + i, bit i of register 66 is
// 39032 + i.
#include <optional>
#include <string_view>

namespace kelvora::controllers {

inline constexpr int kTiraAlarmStringFirst = 39000;
inline constexpr int kTiraAlarmStringLast = 39043;

// The text of string `id`; nothing outside 39000..39043 or where no text is known.
std::optional<std::string_view> TiraAlarmString(int id);

// The text the run engine records for an alarm word of the driver record: the lowest set
// bit i of `alarmWord1` is string 39000 + i, of `alarmWord2` string 39016 + i. Nothing
// when the word is 0. `word` is 1 or 2.
std::optional<std::string_view> TiraAlarmText(int word, int alarmWord);

}  // namespace kelvora::controllers
