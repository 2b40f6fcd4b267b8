/*
 * Maps colour numbers to a fixed table of 24 colours with display names; any number outside 0..23
 * gives black.
 */
#include "ui/graphs/GraphPalette.h"

#include <array>

namespace kelvora::ui {
namespace {

struct Entry {
  QRgb rgb;
  const char* name;
};

// Entries are indexed by colour number, so reordering them changes what each saved colour number
// means.
constexpr std::array<Entry, kPaletteSize> kPalette{{
    {0x000000, "Black"},
    {0x1F4FD0, "Blue"},
    {0x2CA02C, "Green"},
    {0x17A0B0, "Cyan"},
    {0xD62728, "Red"},
    {0xB0309F, "Magenta"},
    {0x8C564B, "Brown"},
    {0xC0C0C0, "Light Grey"},
    {0x808080, "Dark Grey"},
    {0x5AA0FF, "Light Blue"},
    {0x202020, "Charcoal"},
    {0x40D0E0, "Light Cyan"},
    {0xFF6060, "Light Red"},
    {0xE377C2, "Pink"},
    {0xC8A000, "Gold"},
    {0xFFFFFF, "White"},
    {0xBCBD22, "Olive"},
    {0x603090, "Violet"},
    {0x006040, "Dark Teal"},
    {0xA05030, "Rust"},
    {0x4060A0, "Slate Blue"},
    {0x7F7F00, "Dark Olive"},
    {0xC06090, "Rose"},
    {0xFF7F0E, "Orange"},
}};

}  // namespace

QColor PaletteColor(int index) {
  if (index < 0 || index >= kPaletteSize) return QColor(Qt::black);
  return QColor::fromRgb(kPalette[static_cast<std::size_t>(index)].rgb);
}

QString PaletteColorName(int index) {
  // The number is kept in the name, so 30 shows as "Colour 30 (black)".
  if (index < 0 || index >= kPaletteSize) return QString("Colour %1 (black)").arg(index);
  return kPalette[static_cast<std::size_t>(index)].name;
}

}  // namespace kelvora::ui
