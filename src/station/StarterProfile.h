#pragma once
// The one rule for a fresh machine, shared by every front end: the simulated chamber is
// the controller until one is chosen, and the first test is a starter profile written
// to "Profiles/Default.qcp" in the data folder.
#include <string>

#include "config/Settings.h"

namespace kelvora::chamber { class CChamberDoc; }

namespace kelvora::station {

inline constexpr const char* kDefaultProfile = "Profiles/Default.qcp";
inline constexpr int kFreshMachineControllerType = 3;   // the simulated chamber

// Writes "Controller Type" = 3 under [Communication] when chamber.ini has none.
void ApplyFreshMachineDefaults(const config::Folders& folders);

// Fills the document with the starter profile (up to 60 °C and 80 % RH in 20 minutes, 20
// minutes there, back in 20 minutes) and its data folder "Data/Default", and saves it
// to `path`, creating the folders. False when it could not be saved.
bool WriteStarterProfile(chamber::CChamberDoc& doc, const config::Folders& folders, const std::string& path);

}  // namespace kelvora::station
