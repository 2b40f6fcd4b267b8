#pragma once
// How line settings become terminal settings, apart from the device so it can be
// checked on its own (a pseudo-terminal keeps only part of what is set).
#include <termios.h>

#include "platform/SerialPort.h"

namespace kelvora::platform {

// Changes `t` to carry `settings` in binary mode without handshake. Returns false and
// leaves `t` as it was when the line cannot take the settings (a rate the terminal
// interface has no code for, a byte size outside 5..8, a stop-bit encoding outside 0..2).
bool ApplyLineSettings(const LineSettings& settings, termios& t);

}  // namespace kelvora::platform
