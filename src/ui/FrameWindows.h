#pragma once
// The windows and dialogs the main frame opens but does not build itself: graphs, the
// configuration sheet, the manual edit and the start offset.
#include "ui/MainFrame.h"

namespace kelvora::ui {

FrameWindows StandardFrameWindows();

}  // namespace kelvora::ui
