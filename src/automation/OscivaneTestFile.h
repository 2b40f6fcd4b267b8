#pragma once
// Choosing the vibration application's test file for a segment of the profile editor:
// the file kinds it offers, where the dialog starts, its title, and the last test file
// chosen, remembered in the machine store. Names are Windows-1252 like the profile's
// test names; the dialog's paths are the file system's bytes.
#include <string>
#include <string_view>

#include "platform/Prompt.h"

namespace kelvora::platform { class IniFile; class MachineStore; }

namespace kelvora::automation {

inline constexpr char kOscivaneTestFilter[] =
    "Oscivane Sine Profiles (*.qsp)|*.qsp|Oscivane Random Profiles (*.qrp)|*.qrp|"
    "Oscivane Shock Profiles (*.qkp)|*.qkp|Oscivane Sine-on-Random Profiles (*.qop)|*.qop|"
    "Oscivane Data Replay Profiles (*.qfp)|*.qfp|Oscivane Test Schedules (*.qtl)|*.qtl||";
// The machine store's key of the remembered test file and of the dialog's recent folders.
inline constexpr char kOscivaneStoreKey[] = "Oscivane";

// The remembered test file ("Test"); empty when none.
std::string RememberedOscivaneTest(const platform::MachineStore& store);
bool RememberOscivaneTest(const platform::MachineStore& store, std::string_view name);

// The file dialog for the test of the segment table's row `row` of `pointCount` rows:
// it starts from the row's name (when it has 5 or more characters) or the remembered
// one, in that name's kind; a name without a kind takes it from [System Startup] "Last
// Test"; with no name, the kind's last file of chamber.ini or its default file under
// `dataFolder` (file-system bytes ending in "/").
platform::FileChoice OscivaneTestChoice(std::string_view rowName, std::string_view remembered,
                                        const platform::IniFile& ini, const std::string& dataFolder, int row,
                                        int pointCount);

// A test schedule (".qtl", any case) is run by the application but cannot be edited in it.
bool IsOscivaneSchedule(std::string_view name);

}  // namespace kelvora::automation
