#pragma once
// Date-and-time texts the chamber test writes into files and file names. Month names
// are English whatever the process locale is (a desktop program sets the user's locale
// at start), so names and stored texts read the same on every machine; the user's
// locale is used only when asked for.
#include <cstddef>
#include <ctime>
#include <string>

namespace kelvora::chamber {

// "Jan".."Dec"; "???" outside 0..11.
const char* EnglishMonthAbbreviation(int month);

// "%b %d, %Y %H:%M:%S" in local time, e.g. "Dec 08, 2026 13:42:05". Writes into `out`
// without allocating once it has the capacity (the tick renews it ten times a second).
void FormatTickText(std::time_t when, std::string& out);

// Run time in minutes as "%H:%M:%S" of its whole seconds (hours wrap at 24, as the
// profile tables show them); anything not finite or out of reach reads as 00:00:00.
std::string RunClockText(double minutes);

// "%b%d-%H%M-" in local time, e.g. "Dec08-1342-": the start of automatic data-file names.
std::string FormatDataFileStamp(std::time_t start, bool userLocale = false);

// The automatic data-file name: stamp + "%04d.qcd", inside `folder` when it is not empty.
std::string AutomaticDataFilePath(std::time_t start, int fileCounter, const std::string& folder,
                                  bool userLocale = false);

}  // namespace kelvora::chamber
