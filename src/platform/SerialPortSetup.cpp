#include "platform/SerialPortSetup.h"

#include "platform/Log.h"

namespace kelvora::platform {

std::string DevicePathForPort(int commPort) {
  if (commPort < 1) return {};
  return "/dev/ttyS" + std::to_string(commPort - 1);
}

LineSettings LineSettingsFromKeys(int baudRate, int byteSize, int stopBits, char parity) {
  LineSettings line;
  line.baudRate = baudRate;
  line.byteSize = byteSize;
  // The stored count less one, taken as the Windows encoding: 1 -> one stop bit,
  // 2 -> one and a half. Kept so a chamber.ini means on this system what it always did.
  line.stopBitsEncoding = stopBits - 1;
  line.parity = parity;
  line.dtr = true;
  line.rts = false;
  line.xonXoff = false;
  return line;
}

PortSettings ReadPortSettings(const IniFile& ini, std::string_view section) {
  PortSettings s;
  s.commPort = ini.GetInt(section, "Comm Port", 1);
  std::string parity = ini.GetString(section, "Parity", "n", 256);
  s.line = LineSettingsFromKeys(ini.GetInt(section, "BaudRate", 9600), ini.GetInt(section, "ByteSize", 8),
                                ini.GetInt(section, "StopBits", 1), parity.empty() ? '\0' : parity[0]);
  s.device = ini.GetString(section, "Comm Device", "", 256);
  if (s.device.empty()) s.device = DevicePathForPort(s.commPort);
  return s;
}

std::unique_ptr<SerialLine> OpenConfiguredPort(const PortSettings& settings) {
  auto port = std::make_unique<SerialPort>();
  std::string error;
  if (!port->Open(settings.device, &error)) {
    LogWarning("serial port not opened: " + error);
    return port;
  }
  port->Purge();
  // A rejected set-up is not an error the operator sees: the port stays open with the
  // settings it had.
  port->Configure(settings.line);
  port->Purge();
  port->SetTimeouts(settings.timeouts);
  return port;
}

}  // namespace kelvora::platform
