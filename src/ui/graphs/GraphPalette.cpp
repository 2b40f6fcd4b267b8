#include "ui/graphs/GraphPalette.h"

#include <array>

namespace kelvora::ui {

QColor PaletteColor(int index) {
  static constexpr std::array<QRgb, kPaletteSize> kColors{
      0x000000,  // 0 black
      0x0000C0,  // 1 blue
      0x008000,  // 2 green
      0x008080,  // 3 cyan
      0xC00000,  // 4 red
      0x800080,  // 5 magenta
      0x806000,  // 6 brown
      0xC0C0C0,  // 7 light grey
      0x808080,  // 8 dark grey
      0x3070FF,  // 9 light blue
      0x20C020,  // 10 light green
      0x00B0C0,  // 11 light cyan
      0xFF4040,  // 12 light red
      0xE040E0,  // 13 light magenta
      0xD0A000,  // 14 yellow, darkened to stay visible on white
      0xFFFFFF,  // 15 white
      0xFF8000,  // 16 orange
      0x603090,  // 17 violet
      0x006040,  // 18 dark teal
      0xA05030,  // 19 rust
      0x4060A0,  // 20 slate blue
      0x909000,  // 21 olive
      0xC06090,  // 22 rose
      0x404040,  // 23 charcoal
  };
  if (index < 0 || index >= kPaletteSize) return QColor(Qt::black);
  return QColor::fromRgb(kColors[index]);
}

}  // namespace kelvora::ui
