#pragma once
// The program-level rules around the live chamber test that need no window: refusing
// to close while it runs, stopping it when the computer suspends, and offering to
// create a missing data folder.
#include <string>

#include "platform/Prompt.h"

namespace kelvora::chamber {

class CChamberDoc;
class RunEngine;

// False, with the notice, while a test runs.
bool MayCloseApplication(const RunEngine& engine, platform::Prompt& prompt);

// The computer suspends: a running test stops with "Remote File Stop" (recorded before
// the stop, so the data file the stop saves names it). A stopped test is left as it is.
void StopForSuspend(RunEngine& engine);

// Asks to create a missing data folder; true when it exists afterwards. An empty
// folder (files beside the program) is never asked about.
bool OfferToCreateDataFolder(const std::string& folder, platform::Prompt& prompt);

}  // namespace kelvora::chamber
