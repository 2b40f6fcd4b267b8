/*
 * Reads chamber.ini's remote-control settings and reads and writes the [Remote Tests] paths, keyed
 * by the test number in plain decimal, such as "5" or "12".
 */
#include "automation/RemoteSettings.h"

#include "platform/IniFile.h"

namespace kelvora::automation {
namespace {

constexpr const char* kSection = "System Parameters";

// A level is 0 or 1; anything else counts as 0.
int Level(const platform::IniFile& ini, const char* key) { return ini.GetInt(kSection, key, 0) == 1 ? 1 : 0; }

}  // namespace

RemoteSettings ReadRemoteSettings(const platform::IniFile& ini) {
  RemoteSettings s;
  // The switches count any non-zero value as on, unlike the levels, where 2 counts as 0.
  s.remoteInput = ini.GetInt(kSection, "Remote Input", 0) != 0;
  s.remoteTestSelection = ini.GetInt(kSection, "Remote Test Selection", 0) != 0;
  s.estopActive = Level(ini, "EStop Active");
  s.startStopActive = Level(ini, "Remote Start Stop Active");
  s.selectActive = Level(ini, "Remote Select Active");
  s.controlFile = ini.GetString(kSection, "Remote Control File", "", 256);
  return s;
}

bool WriteRemoteSwitches(const platform::IniFile& ini, const RemoteSettings& settings) {
  // Both writes are tried even when the first fails; the result is true only when both succeed.
  const bool input = ini.WriteInt(kSection, "Remote Input", settings.remoteInput ? 1 : 0);
  return ini.WriteInt(kSection, "Remote Test Selection", settings.remoteTestSelection ? 1 : 0) && input;
}

std::string RemoteTestPath(const platform::IniFile& ini, int number) {
  return ini.GetString(kRemoteTestsSection, std::to_string(number), "", 256);
}

bool WriteRemoteTestPath(const platform::IniFile& ini, int number, const std::string& path) {
  return ini.WriteString(kRemoteTestsSection, std::to_string(number), path);
}

}  // namespace kelvora::automation
