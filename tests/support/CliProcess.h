#pragma once
// Runs kelvora-cli as a child process with its data folder and configuration home in a
// scratch folder, capturing what it prints. No shell is involved: arguments reach the
// program exactly as given.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kelvora::test {

struct CliOutcome {
  int status = -1;  // exit status; -1 when it did not exit normally
  std::string out;
  std::string err;
};

// A started child; its output goes to files under the scratch folder while it runs.
struct CliChild {
  pid_t pid = -1;
  std::filesystem::path outFile, errFile;
};

// The kelvora-cli of this build.
std::string BuiltCli();

// `cli` is the program; `data` becomes --data-path; `root` holds the configuration home
// ("config") and the captured output files.
CliChild StartCli(const std::string& cli, const std::filesystem::path& data, const std::filesystem::path& root,
                  const std::vector<std::string>& args);
// Waits for the child and collects what it printed.
CliOutcome FinishCli(const CliChild& child);

// Any program (found on PATH when the name has no slash) with its output captured under
// `root`; `extraEnvironment` adds "NAME=value" entries to this process's environment.
CliChild StartProgram(const std::vector<std::string>& argv, const std::filesystem::path& root,
                      const std::vector<std::string>& extraEnvironment);
CliOutcome RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& root);
// Whether a program of that name is on PATH (the independent readers some tests use).
bool ProgramInstalled(const std::string& name);

CliOutcome RunCli(const std::string& cli, const std::filesystem::path& data, const std::filesystem::path& root,
                  const std::vector<std::string>& args);

}  // namespace kelvora::test
