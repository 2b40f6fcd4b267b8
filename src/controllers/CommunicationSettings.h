#pragma once
// The controller's serial line as [Communication] stores it, and whether a change of it
// needs the driver made again: the driver opens its port once, when it is created.
#include "platform/IniFile.h"
#include "platform/SerialPortSetup.h"

namespace kelvora::controllers {

platform::PortSettings StoredCommunication(const platform::IniFile& ini);

// True when the device, baud rate, byte size, stop bits or parity differ (parity by the
// meaning of its first letter: even, odd or none).
bool CommunicationSettingsChanged(const platform::PortSettings& before, const platform::PortSettings& after);

}  // namespace kelvora::controllers
