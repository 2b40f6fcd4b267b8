#pragma once
// The command line of the program: the choice between the interactive and the print
// mode, the profile rule of start-up, the splitting into file names and where each
// file goes. Pure functions, so the rules are tested without a window.
#include <string>
#include <string_view>
#include <vector>

namespace kelvora::platform {
class IniFile;
class Prompt;
}  // namespace kelvora::platform

namespace kelvora::station {

inline constexpr std::size_t kMaxCommandLineName = 255;
inline constexpr std::size_t kMaxHandOverText = 3000;
inline constexpr std::size_t kMaxDroppedName = 260;

// Print mode: at least 9 characters beginning (without regard to case) with "/print"
// or "/report".
bool IsPrintModeCommandLine(std::string_view commandLine);

// A name whose last four characters are "." (exact), "q" and "p" around any character
// (letters without regard to case): a profile of some kind.
bool IsProfileName(std::string_view name);
// A profile name whose middle character is "c": a chamber profile (".qcp").
bool IsChamberProfileName(std::string_view name);

// What start-up does with a non-empty interactive command line.
enum class StartupCommandLine {
  None,               // empty: nothing to do
  OpenAfterStartup,   // kept and split into file names once the main timer runs
  LastChamberTest,    // a ".qcp": becomes [System Startup] "Last Chamber Test"
  InvalidProfile,     // another profile kind: "Invalid command line parameter was ignored"
};
StartupCommandLine ClassifyStartupCommandLine(std::string_view commandLine);
// Start-up's handling of the interactive command line: a ".qcp" is written as
// [System Startup] "Last Chamber Test" (the chamber test then opens it); another profile
// kind is refused with a notice. Returns the text to split and open once the main timer
// runs (empty when there is none).
std::string ApplyStartupCommandLine(std::string_view commandLine, const platform::IniFile& ini,
                                    platform::Prompt& prompt);

// Splits a command line into file names: white space and double quotes are skipped; a
// name that follows a double quote runs to the next double quote or the end, any other
// name to the next white space or the end; a name keeps at most 255 characters.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

enum class FileRoute { Document, Schedule, OldChamberData };
// ".qtl" (without regard to case) loads a schedule, ".rsk" imports old chamber data;
// everything else, and every name shorter than 4 characters, opens as a document.
FileRoute RouteCommandLineFile(std::string_view name);

// The print mode's request: mode 1 for "/print", 2 for "/report", and the file name
// after the switch (leading white space and double quotes skipped, up to the next
// double quote or the end, at most 255 characters).
struct PrintRequest {
  int mode = 0;   // 0: not a print command line
  std::string file;
};
PrintRequest ParsePrintCommandLine(std::string_view commandLine);

// A profile-like name whose middle letter is not "c": "Unrecognized file type.  Aborting..."
bool IsUnsupportedProfileKind(std::string_view name);

// A second start's command line handed to the running instance: at most 3000 characters.
std::string HandOverText(std::string_view commandLine);
// How the running instance treats a handed-over text or a dropped file name.
enum class HandOverRoute { Ignore, OpenTestFile, OpenDocument };
HandOverRoute RouteHandOverText(std::string_view text);
HandOverRoute RouteDroppedFile(std::string_view name);

}  // namespace kelvora::station
