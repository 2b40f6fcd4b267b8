/*
 * Small helpers for the chamber-file commands: a document set up from the CLI's folders and units,
 * extension and input checks, and one error format on stderr.
 */
#include "cli/ChamberInput.h"

#include <cstdio>
#include <filesystem>

#include "platform/AtomicFile.h"
#include "platform/Text.h"

namespace kelvora::cli {

std::unique_ptr<chamber::CChamberDoc> MakeChamberDoc(const CliContext& context,
                                                     platform::Prompt* prompt) {
  chamber::ChamberDocContext docContext;
  docContext.prompt = prompt;
  docContext.folders = context.folders;
  docContext.units = context.settings.units;
  return chamber::CreateChamberDoc(docContext);
}

std::string ExtensionOf(const std::string& path) {
  const std::string ext = std::filesystem::path(path).extension().string();
  // extension() keeps the dot, so it is dropped before lowering: "Run.QCP" gives "qcp". A bare
  // dotfile such as ".qcp" has no extension and gives "".
  return ext.empty() ? std::string() : platform::ToLowerAscii(ext.substr(1));
}

bool CheckInput(const char* command, const std::string& path) {
  std::string error;
  if (platform::CheckInputFile(path, &error)) return true;
  CliError(command, error);
  return false;
}

int CliError(const char* command, const std::string& text, int code) {
  std::fprintf(stderr, "kelvora-cli %s: %s\n", command, text.c_str());
  return code;
}

}  // namespace kelvora::cli
