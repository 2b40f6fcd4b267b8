#pragma once
// The windows and dialogs the main frame opens but does not build itself: graph
// windows, the configuration sheet and the start-offset question.
#include "ui/MainFrame.h"

namespace kelvora::ui {

FrameWindows StandardFrameWindows(const FrameContext& context);

}  // namespace kelvora::ui
