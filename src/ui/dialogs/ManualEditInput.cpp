/*
 * Turns typed set-point text into a float: "off" in any case anywhere in the text wins, e.g. "Heat
 * off" gives -299.9, and otherwise the leading number is clamped, so "12000" gives 9999.9.
 */
#include "ui/dialogs/ManualEditInput.h"

#include <algorithm>
#include <cmath>

#include "platform/Text.h"

namespace kelvora::ui {

float ParseSetPointText(std::string_view text) {
  const std::string upper = [&] {
    std::string s(text);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
  }();
  if (upper.find("OFF") != std::string::npos) return -299.9f;
  const double value = platform::ParseDoubleLikeAtof(text);
  // A NaN is not above 0, so it gives -9999.9.
  if (!std::isfinite(value)) return value > 0 ? 9999.9f : -9999.9f;
  return static_cast<float>(std::clamp(value, -9999.9, 9999.9));
}

}  // namespace kelvora::ui
