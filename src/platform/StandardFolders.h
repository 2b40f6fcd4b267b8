#pragma once
// The folders a Linux program is expected to use, found the same way by every front end.
// Nothing here creates a folder; the caller that writes into one creates it.
#include <filesystem>

namespace kelvora::platform {

// $HOME, else the home folder of the user's account, else ".".
std::filesystem::path HomeFolder();

// Where the program keeps what it writes for itself (logs, lists it must find again
// after a restart): $XDG_STATE_HOME/kelvora/ when that is an absolute path, else
// ~/.local/state/kelvora/. Ends in "/".
std::filesystem::path StateFolder();

// The folder of the running executable; the working folder when the system cannot say.
std::filesystem::path ExecutableFolder();

// Read-only files shipped with the program (report templates and the like): "share/kelvora/"
// beside the executable's "bin/" folder. The build folder has the same layout, so a program
// run from build/bin/ finds the copies the build put in build/share/kelvora/. Ends in "/".
std::filesystem::path SharedDataFolder();
std::filesystem::path SharedDataFolderFor(const std::filesystem::path& executableFolder);

}  // namespace kelvora::platform
