#pragma once
// Shared by the chamber-file commands: a document in the CLI's settings, reading a
// chamber or JSON file into it, and file-name extension checks.
#include <memory>
#include <string>

#include "chamber/ChamberDoc.h"
#include "cli/CliCommand.h"

namespace kelvora::cli {

std::unique_ptr<chamber::CChamberDoc> MakeChamberDoc(const CliContext& context,
                                                     platform::Prompt* prompt);

// Lower-case extension without the dot ("qcp"), empty when there is none.
std::string ExtensionOf(const std::string& path);

// Inputs are regular files of bounded size: false, after "kelvora-cli NAME: cannot read
// PATH: why" on stderr, for anything else (a folder, FIFO, device, link loop, huge file).
bool CheckInput(const char* command, const std::string& path);

// Prints "kelvora-cli NAME: TEXT" on stderr and returns `code`.
int CliError(const char* command, const std::string& text, int code = 1);

}  // namespace kelvora::cli
