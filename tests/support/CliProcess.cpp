/*
 * Spawns a program without a shell, with its stdout and stderr sent to files under a scratch root
 * and with chosen environment entries overriding the inherited ones. FinishCli waits for the child
 * and reads those files back. The kelvora-cli helpers add --data-path and point the configuration
 * and state folders into the root. ProgramInstalled searches PATH the way spawning does.
 */
#include "support/CliProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "support/TempFolder.h"

extern char** environ;

namespace kelvora::test {

std::string BuiltCli() { return std::string(KELVORA_BIN_DIR) + "/kelvora-cli"; }

CliChild StartProgram(const std::vector<std::string>& argv, const std::filesystem::path& root,
                      const std::vector<std::string>& extraEnvironment) {
  // The strings are copied so that `raw` can point at writable characters that outlive the spawn.
  std::vector<std::string> args = argv;
  std::vector<char*> raw;
  for (auto& a : args) raw.push_back(a.data());
  raw.push_back(nullptr);

  CliChild child;
  child.outFile = root / "cli-stdout.txt";
  child.errFile = root / "cli-stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both files are truncated each time, so a second run under the same root replaces the first
  // run's output.
  posix_spawn_file_actions_addopen(&actions, 1, child.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, child.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> extra = extraEnvironment;
  std::vector<char*> env;
  // An extra entry replaces the inherited one of that name (getenv finds the first).
  auto overridden = [&](const char* entry) {
    for (const auto& e : extra) {
      // The name is compared with its '=' included, so "HOME=" does not also match "HOMEDIR=".
      const auto name = e.substr(0, e.find('=') + 1);
      if (std::strncmp(entry, name.c_str(), name.size()) == 0) return true;
    }
    return false;
  };
  for (char** e = environ; *e; ++e) {
    if (!overridden(*e)) env.push_back(*e);
  }
  // The extra entries go last, after the inherited ones they did not replace.
  for (auto& e : extra) env.push_back(e.data());
  env.push_back(nullptr);
  // posix_spawnp searches PATH when the name has no slash. A failed spawn is marked with pid -1,
  // so FinishCli skips the wait.
  if (posix_spawnp(&child.pid, raw[0], &actions, nullptr, raw.data(), env.data()) != 0) child.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

CliChild StartCli(const std::string& cli, const std::filesystem::path& data, const std::filesystem::path& root,
                  const std::vector<std::string>& args) {
  std::vector<std::string> argv = {cli, "--data-path", data.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  // Logs go to the scratch folder's state folder, never the user's.
  return StartProgram(argv, root, {"KELVORA_CONFIG_HOME=" + (root / "config").string(),
                                   "XDG_STATE_HOME=" + (root / "state").string()});
}

CliOutcome FinishCli(const CliChild& child) {
  CliOutcome outcome;
  int status = 0;
  // The status stays -1 unless the child exited normally, but the output files are still read.
  if (child.pid > 0 && waitpid(child.pid, &status, 0) == child.pid && WIFEXITED(status)) {
    outcome.status = WEXITSTATUS(status);
  }
  outcome.out = ReadBytes(child.outFile);
  outcome.err = ReadBytes(child.errFile);
  return outcome;
}

CliOutcome RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& root) {
  return FinishCli(StartProgram(argv, root, {}));
}

bool ProgramInstalled(const std::string& name) {
  const char* path = std::getenv("PATH");
  // Without PATH, a short default list of folders is searched.
  std::string folders = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // Using `<=` lets the last entry be checked, including an empty one after a trailing colon.
  while (start <= folders.size()) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

CliOutcome RunCli(const std::string& cli, const std::filesystem::path& data, const std::filesystem::path& root,
                  const std::vector<std::string>& args) {
  return FinishCli(StartCli(cli, data, root, args));
}

}  // namespace kelvora::test
