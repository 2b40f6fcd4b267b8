#pragma once
// The colour numbers of [Graph Colors] as colours. The palette is our own: sixteen
// colours in the order of the classic console set (0 black, 1 blue, 2 green, .. 15
// white), chosen so that traces a person sees together are told apart at a glance
// (the set point, 10, is near black, apart from every coloured channel), then a few more.
// Anything else is black.
#include <QColor>
#include <QString>

namespace kelvora::ui {

QColor PaletteColor(int index);
// The colour's name as the Graph Colors window shows it.
QString PaletteColorName(int index);
inline constexpr int kPaletteSize = 24;

}  // namespace kelvora::ui
