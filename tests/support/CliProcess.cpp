#include "support/CliProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "support/TempFolder.h"

extern char** environ;

namespace kelvora::test {

CliOutcome RunCli(const std::string& cli, const std::filesystem::path& data,
                  const std::filesystem::path& root, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {cli, "--data-path", data.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);

  const auto outFile = root / "cli-stdout.txt";
  const auto errFile = root / "cli-stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string config = "KELVORA_CONFIG_HOME=" + (root / "config").string();
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back(config.data());
  env.push_back(nullptr);

  CliOutcome outcome;
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    outcome.status = WEXITSTATUS(status);
  }
  outcome.out = ReadBytes(outFile);
  outcome.err = ReadBytes(errFile);
  return outcome;
}

}  // namespace kelvora::test
