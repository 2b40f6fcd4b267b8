#include "support/CliProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "support/TempFolder.h"

extern char** environ;

namespace kelvora::test {

std::string BuiltCli() { return std::string(KELVORA_BIN_DIR) + "/kelvora-cli"; }

CliChild StartCli(const std::string& cli, const std::filesystem::path& data, const std::filesystem::path& root,
                  const std::vector<std::string>& args) {
  std::vector<std::string> argv = {cli, "--data-path", data.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);

  CliChild child;
  child.outFile = root / "cli-stdout.txt";
  child.errFile = root / "cli-stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, child.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, child.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string config = "KELVORA_CONFIG_HOME=" + (root / "config").string();
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back(config.data());
  env.push_back(nullptr);
  if (posix_spawn(&child.pid, raw[0], &actions, nullptr, raw.data(), env.data()) != 0) child.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

CliOutcome FinishCli(const CliChild& child) {
  CliOutcome outcome;
  int status = 0;
  if (child.pid > 0 && waitpid(child.pid, &status, 0) == child.pid && WIFEXITED(status)) {
    outcome.status = WEXITSTATUS(status);
  }
  outcome.out = ReadBytes(child.outFile);
  outcome.err = ReadBytes(child.errFile);
  return outcome;
}

CliOutcome RunCli(const std::string& cli, const std::filesystem::path& data, const std::filesystem::path& root,
                  const std::vector<std::string>& args) {
  return FinishCli(StartCli(cli, data, root, args));
}

}  // namespace kelvora::test
