/*
 * Classifies, splits and routes the program's command line with plain string checks; no state is
 * shared between calls. Start-up classifies the interactive text and keeps it for later splitting,
 * the split names are routed by their endings, and the print mode parses its own switch and file.
 * Each profile test looks only at a name's last characters, so a path with folders is judged by
 * its ending.
 */
#include "station/CommandLine.h"

#include <algorithm>

#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "platform/Text.h"

namespace kelvora::station {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         platform::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         platform::EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool IsPrintModeCommandLine(std::string_view commandLine) {
  return commandLine.size() >= 9 &&
         (StartsWithNoCase(commandLine, "/print") || StartsWithNoCase(commandLine, "/report"));
}

bool IsProfileName(std::string_view name) {
  if (name.size() < 4) return false;
  const auto tail = name.substr(name.size() - 4);
  // Only three of the four tail characters are tested: ".qcp" and ".qtp" both pass, while "x.qcd"
  // fails on its last letter.
  return tail[0] == '.' && Lower(tail[1]) == 'q' && Lower(tail[3]) == 'p';
}

bool IsChamberProfileName(std::string_view name) {
  // Indexing size-2 needs no length check here, because IsProfileName is false for anything under
  // four characters.
  return IsProfileName(name) && Lower(name[name.size() - 2]) == 'c';
}

StartupCommandLine ClassifyStartupCommandLine(std::string_view commandLine) {
  if (commandLine.empty()) return StartupCommandLine::None;
  // One to three characters cannot be a profile name, so the text is kept to be opened like any
  // other file list.
  if (commandLine.size() < 4) return StartupCommandLine::OpenAfterStartup;
  // A quoted path ends in a double quote, so it fails this test and is kept for opening after
  // start-up instead.
  if (IsProfileName(commandLine)) {
    return IsChamberProfileName(commandLine) ? StartupCommandLine::LastChamberTest
                                             : StartupCommandLine::InvalidProfile;
  }
  return StartupCommandLine::OpenAfterStartup;
}

std::string ApplyStartupCommandLine(std::string_view commandLine, const platform::IniFile& ini,
                                    platform::Prompt& prompt) {
  switch (ClassifyStartupCommandLine(commandLine)) {
    case StartupCommandLine::None:
      return {};
    case StartupCommandLine::LastChamberTest:
      ini.WriteString("System Startup", "Last Chamber Test", commandLine);
      return {};
    case StartupCommandLine::InvalidProfile:
      prompt.Show("Invalid command line parameter was ignored", "Notice", platform::Buttons::Ok,
                  platform::Icon::None, true);
      return {};
    case StartupCommandLine::OpenAfterStartup:
      break;
  }
  return std::string(commandLine);
}

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
  std::vector<std::string> names;
  std::size_t pos = 0;
  while (pos < commandLine.size()) {
    bool quoted = false;
    // The flag reflects only the last character skipped: in `" a`, the space after the quote
    // clears it, so a is read up to white space.
    while (pos < commandLine.size() && (IsSpace(commandLine[pos]) || commandLine[pos] == '"')) {
      quoted = commandLine[pos] == '"';
      ++pos;
    }
    if (pos >= commandLine.size()) break;
    std::size_t end = pos;
    while (end < commandLine.size() &&
           (quoted ? commandLine[end] != '"' : !IsSpace(commandLine[end]))) {
      ++end;
    }
    // Only the stored text is cut to the limit; the scan still moves past the whole name.
    names.emplace_back(commandLine.substr(pos, std::min(end - pos, kMaxCommandLineName)));
    pos = end < commandLine.size() ? end + 1 : end;
  }
  return names;
}

FileRoute RouteCommandLineFile(std::string_view name) {
  if (name.size() < 4) return FileRoute::Document;
  if (EndsWithNoCase(name, ".qtl")) return FileRoute::Schedule;
  if (EndsWithNoCase(name, ".rsk")) return FileRoute::OldChamberData;
  return FileRoute::Document;
}

PrintRequest ParsePrintCommandLine(std::string_view commandLine) {
  PrintRequest request;
  if (!IsPrintModeCommandLine(commandLine)) return request;
  const bool print = StartsWithNoCase(commandLine, "/print");
  request.mode = print ? 1 : 2;
  // Starts one character past the switch ("/print" is 6 characters, "/report" 7), so that
  // character is passed over whatever it is; for /print "a.qcd" the file is a.qcd.
  std::size_t pos = print ? 7 : 8;
  while (pos < commandLine.size() && (IsSpace(commandLine[pos]) || commandLine[pos] == '"')) ++pos;
  std::size_t end = pos;
  while (end < commandLine.size() && commandLine[end] != '"') ++end;
  // With nothing after the switch, the file stays empty while the mode is still set.
  if (pos < commandLine.size()) {
    request.file = std::string(commandLine.substr(pos, std::min(end - pos, kMaxCommandLineName)));
  }
  return request;
}

bool IsUnsupportedProfileKind(std::string_view name) {
  if (name.size() < 3) return false;
  const auto tail = name.substr(name.size() - 3);
  // No dot is checked here, so "x.qtp" and also "aqxp" count.
  return Lower(tail[0]) == 'q' && Lower(tail[2]) == 'p' && Lower(tail[1]) != 'c';
}

std::string HandOverText(std::string_view commandLine) {
  return std::string(commandLine.substr(0, kMaxHandOverText));
}

HandOverRoute RouteHandOverText(std::string_view text) {
  // Text over the limit is ignored rather than cut; HandOverText is what keeps it within the
  // limit.
  if (text.empty() || text.size() > kMaxHandOverText) return HandOverRoute::Ignore;
  return IsProfileName(text) ? HandOverRoute::OpenTestFile : HandOverRoute::OpenDocument;
}

HandOverRoute RouteDroppedFile(std::string_view name) {
  // The name is cut before its ending is checked, so a longer name is judged by its 257th to 260th
  // characters.
  if (name.size() > kMaxDroppedName) name = name.substr(0, kMaxDroppedName);
  return IsProfileName(name) ? HandOverRoute::OpenTestFile : HandOverRoute::OpenDocument;
}

}  // namespace kelvora::station
