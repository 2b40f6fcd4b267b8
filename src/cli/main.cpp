// kelvora-cli: the headless front end over the core.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "cli/CliCommand.h"
#include "config/Settings.h"
#include "platform/MachineStore.h"
#include "platform/Prompt.h"
#include "platform/StandardFolders.h"
#include "station/StartupChecks.h"
#include "version/Version.h"

namespace kelvora::cli {

// A function-local static is constructed on first call, so code running during other files' static
// initialization finds the registry ready whatever order those files start in.
std::vector<CliCommand>& CommandRegistry() {
  static std::vector<CliCommand> commands;
  return commands;
}

namespace {

void PrintUsage() {
  std::fprintf(stderr,
               "usage: kelvora-cli [--data-path DIR] [--answer yes|no|cancel] COMMAND [ARGS]\n"
               "       kelvora-cli --help | --version\n\n"
               "commands:\n");
  // Sorts a copy, so the registry's own order, which main searches, stays unchanged.
  auto commands = CommandRegistry();
  std::sort(commands.begin(), commands.end(),
            [](const CliCommand& a, const CliCommand& b) { return a.name < b.name; });
  for (const auto& command : commands) {
    // %.* with the size prints a view that need not end in a null character.
    std::fprintf(stderr, "  %.*s\n", static_cast<int>(command.usage.size()), command.usage.data());
  }
}

}  // namespace
}  // namespace kelvora::cli

int main(int argc, char** argv) {
  using namespace kelvora;
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string dataPath;
  std::optional<platform::Answer> answer;
  size_t i = 0;
  // Only options before the command are read here; the first argument not starting with "--" and
  // not "-h" ends the loop with i on it, e.g. "--data-path /x run a.qcp" stops at i = 2.
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A value-taking option given last fails the i + 1 check and falls to the unknown-option
    // branch, exiting 2.
    if ((a == "--data-path" || a == "--answer") && i + 1 < args.size()) {
      const std::string& value = args[++i];
      if (a == "--data-path") {
        dataPath = value;
      } else if (value == "yes") {
        answer = platform::Answer::Yes;
      } else if (value == "no") {
        answer = platform::Answer::No;
      } else if (value == "cancel") {
        answer = platform::Answer::Cancel;
      } else {
        std::fprintf(stderr, "kelvora-cli: --answer takes yes, no or cancel\n");
        return 2;
      }
    } else if (a == "-h" || a == "--help") {
      cli::PrintUsage();
      return 0;
    } else if (a == "--version") {
      const std::string_view version = ProgramVersion();
      std::printf("kelvora-cli %.*s\n", static_cast<int>(version.size()), version.data());
      return 0;
    } else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "kelvora-cli: unknown option %s\n", a.c_str());
      cli::PrintUsage();
      return 2;
    } else {
      break;
    }
  }
  // Reached when the arguments held only options, or nothing at all.
  if (i >= args.size()) {
    cli::PrintUsage();
    return 2;
  }
  const std::string name = args[i];
  const auto& commands = cli::CommandRegistry();
  auto it = std::find_if(commands.begin(), commands.end(),
                         [&](const cli::CliCommand& c) { return c.name == name; });
  if (it == commands.end()) {
    std::fprintf(stderr, "kelvora-cli: unknown command '%s'\n", name.c_str());
    cli::PrintUsage();
    return 2;
  }

  // Settings are loaded only once a command is found, so --help, --version and bad names never
  // touch the machine store.
  platform::MachineStore machine(platform::MachineStore::DefaultFile());
  platform::StderrPrompt prompt(answer);
  auto loaded = config::LoadGlobalSettings(machine, platform::StateFolder(), dataPath);
  station::ReportStartupProblems(loaded, machine.file(), prompt);
  cli::CliContext context{loaded.folders, loaded.settings, &machine, &prompt, dataPath};
  // Everything after the command name goes to it unparsed: "--answer no run a.qcp --speed 5" gives
  // run "a.qcp", "--speed", "5".
  std::vector<std::string> rest(args.begin() + static_cast<long>(i) + 1, args.end());
  int code = 1;
  try {
    code = it->run(context, rest);
  } catch (const std::exception& e) {
    // Whatever a command did not expect still ends with a message and an exit code.
    std::fprintf(stderr, "kelvora-cli %s: %s\n", name.c_str(), e.what());
    return 1;
  }
  // Output that did not arrive (a full disk, a closed pipe) is a failure, not success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "kelvora-cli %s: cannot write the output: %s\n", name.c_str(), std::strerror(errno));
    // A command that already failed keeps its own code; only a success becomes 1.
    return code == 0 ? 1 : code;
  }
  return code;
}
