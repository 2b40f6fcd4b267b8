#pragma once
// The program's icon, drawn here: a chamber-red square with a temperature profile.
#include <QIcon>

namespace kelvora::ui {

QIcon ApplicationIcon();

}  // namespace kelvora::ui
