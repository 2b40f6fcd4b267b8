#pragma once
// The remote-control settings of [System Parameters] and the test table of
// [Remote Tests] in chamber.ini.
#include <string>

namespace kelvora::platform { class IniFile; }

namespace kelvora::automation {

inline constexpr int kRemoteTestCount = 16;
inline constexpr const char* kRemoteTestsSection = "Remote Tests";

struct RemoteSettings {
  bool remoteInput = false;           // "Remote Input": the digital inputs are obeyed
  bool remoteTestSelection = false;   // "Remote Test Selection": a remote start opens the selected test
  int estopActive = 0;                // "EStop Active": the level of bit 0 that means no emergency
  int startStopActive = 0;            // "Remote Start Stop Active": the level of bit 1 that means run
  int selectActive = 0;               // "Remote Select Active": the level of bits 2..5 that counts as one
  std::string controlFile;            // "Remote Control File"; empty: not used
};

RemoteSettings ReadRemoteSettings(const platform::IniFile& ini);
// The two switches the configuration page changes, written as "%i". The writes return
// false when chamber.ini could not be written.
bool WriteRemoteSwitches(const platform::IniFile& ini, const RemoteSettings& settings);

std::string RemoteTestPath(const platform::IniFile& ini, int number);
bool WriteRemoteTestPath(const platform::IniFile& ini, int number, const std::string& path);

}  // namespace kelvora::automation
