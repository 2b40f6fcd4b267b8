/*
 * Looks up Tira alarm texts by string number or by alarm-word bit. kTexts has one entry per number
 * from kTiraAlarmStringFirst, so its index is the number minus 39000: sixteen entries for register
 * 64, sixteen for register 65 and twelve for register 66. TiraAlarmText turns a word and its
 * lowest set bit into a number and looks it up through TiraAlarmString.
 */
#include "controllers/TiraAlarms.h"

#include <array>
#include <bit>

namespace kelvora::controllers {
namespace {

constexpr std::array<std::string_view, 44> kTexts = {
    // Register 64.
    "Safety temperature switch   64.0  ",
    "Overload cutout   64.1  ",
    "Thermal cutout   64.2  ",
    "Power fail   64.3  ",
    "Emergency switch   64.4  ",
    "Door open   64.5  ",
    "Max temperature   64.6  ",
    "Adjustable max temperature   64.7  ",
    "Adjustable min temperature   64.8  ",
    "Pt100 dry bulb sensor fail   64.9  ",
    "Pt100 wet bulb sensor fail   64.10  ",
    "Capacitive probe fail   64.11  ",
    "Salt solution lack   64.12  ",
    "Water lack   64.13  ",
    "Max steam generator temperature   64.14  ",
    "Low stage compressor min oil pressure   64.15  ",
    // Register 65.
    "Low stage compressor overload cutout   65.0  ",
    "Low stage compressor thermal cutout   65.1  ",
    "Low stage fan compressor overload cutout   65.2  ",
    "Max low stage pressure   65.3  ",
    "Min low stage pressure   65.4  ",
    "Max low stage discharge temperature   65.5  ",
    "High stage compressor min oil pressure   65.6  ",
    "High stage compressor overload cutout   65.7  ",
    "High stage compressor thermal cutout   65.8  ",
    "High stage fan compressor overload cutout   65.9  ",
    "Max high stage pressure   65.10  ",
    "Min high stage pressure   65.11  ",
    "Max high stage discharge temperature   65.12  ",
    "Max intermediate fluid temperature   65.13  ",
    "Min intermediate fluid temperature   65.14  ",
    "Max intermediate fluid level   65.15  ",
    // Register 66. The wording of bits 1 to 10 is not known here.
    "Min intermediate fluid level   66.0  ",
    "", "", "", "", "", "", "", "", "", "",
    "Smoke detector   66.11  ",
};

constexpr int kBitsPerWord = 16;

}  // namespace

std::optional<std::string_view> TiraAlarmString(int id) {
  // The range check keeps the index inside the 44 entries; an entry with no known wording gives
  // nothing rather than an empty text.
  if (id < kTiraAlarmStringFirst || id > kTiraAlarmStringLast) return std::nullopt;
  const std::string_view text = kTexts[static_cast<std::size_t>(id - kTiraAlarmStringFirst)];
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::string_view> TiraAlarmText(int word, int alarmWord) {
  // Only the low 16 bits count and only the lowest set bit is named: word 2 with 0x0024 gives bit
  // 2, string 39018, the 65.2 text. Register 66 texts are reached only through TiraAlarmString,
  // because word must be 1 or 2.
  const auto bits = static_cast<unsigned>(alarmWord) & 0xFFFFu;
  if ((word != 1 && word != 2) || bits == 0) return std::nullopt;
  const int bit = std::countr_zero(bits);
  return TiraAlarmString(kTiraAlarmStringFirst + (word - 1) * kBitsPerWord + bit);
}

}  // namespace kelvora::controllers
