#include "ui/FrameWindows.h"

namespace kelvora::ui {

FrameWindows StandardFrameWindows() {
  FrameWindows windows;
  return windows;
}

}  // namespace kelvora::ui
