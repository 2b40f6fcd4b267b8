#pragma once
// The colour numbers of [Graph Colors] as colours. Numbers 0..15 are the sixteen
// classic console colours (0 black, 1 blue, 2 green, .. 15 white); the bright yellow
// and white are toned down where they would vanish on a white plot. Numbers above 15
// continue with a few distinct colours; anything else is black.
#include <QColor>

namespace kelvora::ui {

QColor PaletteColor(int index);
inline constexpr int kPaletteSize = 24;

}  // namespace kelvora::ui
