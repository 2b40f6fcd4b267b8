#pragma once
// kelvora-cli commands register themselves: one source file per command, no central
// table to edit.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/Settings.h"
#include "platform/MachineStore.h"
#include "platform/Prompt.h"

namespace kelvora::cli {

struct CliContext {
  config::Folders folders;
  config::GlobalSettings settings;
  platform::MachineStore* machine = nullptr;
  platform::Prompt* prompt = nullptr;
  std::string dataPathOverride;   // --data-path, empty when not given
};

using CommandFn = int (*)(CliContext& context, const std::vector<std::string>& args);

struct CliCommand {
  std::string_view name;
  std::string_view usage;   // one line: "dump FILE   print a chamber file as JSON"
  CommandFn run;
};

std::vector<CliCommand>& CommandRegistry();

struct CommandRegistrar {
  explicit CommandRegistrar(CliCommand command) { CommandRegistry().push_back(command); }
};

}  // namespace kelvora::cli

#define KELVORA_CLI_COMMAND(id, name, usage, fn) \
  static const ::kelvora::cli::CommandRegistrar kelvoraCliCommand_##id{{name, usage, fn}}
