#pragma once
// The program's icon, drawn here: a chamber-red square with a temperature profile. The
// build renders the same drawing into the icon theme's sizes for the desktop menu.
#include <QIcon>
#include <QImage>

namespace kelvora::ui {

QImage ApplicationIconImage(int size);
QIcon ApplicationIcon();

}  // namespace kelvora::ui
