#pragma once
// One port set-up for every serial line the program opens (the controller's and the
// status line's): which device, which line settings, the purges and the time-outs.
#include <memory>
#include <string>
#include <string_view>

#include "platform/IniFile.h"
#include "platform/SerialPort.h"

namespace kelvora::platform {

struct PortSettings {
  int commPort = 1;       // "Comm Port"
  std::string device;     // "Comm Device" when set, else derived from commPort
  LineSettings line;
  Timeouts timeouts;      // the defaults of SerialLine's Timeouts
};

// Port number n (the Windows "COM%d") as a device path: n = 1 is "/dev/ttyS0", n = 2
// "/dev/ttyS1" and so on; empty for n < 1 (no such port). USB adapters and other
// devices are named outright with the "Comm Device" key.
std::string DevicePathForPort(int commPort);

// Line settings from their stored form: "StopBits" is a count (1 one, 2 one and a
// half as the program has always meant it) and "Parity" keeps its first letter.
LineSettings LineSettingsFromKeys(int baudRate, int byteSize, int stopBits, char parity);

// Reads "Comm Port" (default 1), "Comm Device", "BaudRate" (9600), "ByteSize" (8),
// "StopBits" (1) and "Parity" ("n", first letter) from `section` ("Communication" or
// "StatusCom").
PortSettings ReadPortSettings(const IniFile& ini, std::string_view section);

// Opens and sets up the port: open; take the line settings (binary, DTR on, RTS off,
// no handshake, parity checking only for even or odd); purge both directions; apply
// (a rejected set-up leaves the previous settings and the port open); purge again;
// time-outs. Always returns a line; it is closed (IsOpen false) when the open failed.
std::unique_ptr<SerialLine> OpenConfiguredPort(const PortSettings& settings);

}  // namespace kelvora::platform
