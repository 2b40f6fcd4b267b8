#pragma once
// What the operator must hear about at start-up before anything is saved: settings
// files that exist but cannot be read (the program then runs on defaults and leaves
// them alone), and temporary files an interrupted save left behind, which may hold
// newer data than the file beside them.
#include <filesystem>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "platform/Prompt.h"

namespace kelvora::station {

// Temporary files of interrupted saves under `folders` (searched a few levels deep),
// older than a minute so a save in progress in another process is not counted.
std::vector<std::filesystem::path> FindLeftoverSaves(const std::vector<std::filesystem::path>& folders);

// The visible name a kept leftover gets: ".NAME.kelvora-save-XXXX" -> "NAME.recovered-XXXX".
std::filesystem::path RecoveredName(const std::filesystem::path& leftover);

// Says which settings files could not be read, then lists the leftovers and asks
// whether to remove them; the safe answer (No) keeps each under its RecoveredName.
void ReportStartupProblems(const config::LoadResult& loaded, const std::filesystem::path& machineStoreFile,
                           platform::Prompt& prompt);

}  // namespace kelvora::station
