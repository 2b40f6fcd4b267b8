#pragma once
// Runs kelvora-cli as a child process with its data folder and configuration home in a
// scratch folder, capturing what it prints.
#include <filesystem>
#include <string>
#include <vector>

namespace kelvora::test {

struct CliOutcome {
  int status = -1;  // exit status; -1 when it did not exit normally
  std::string out;
  std::string err;
};

// `cli` is the program; `data` becomes --data-path; `root` holds the configuration home
// and the captured output files.
CliOutcome RunCli(const std::string& cli, const std::filesystem::path& data,
                  const std::filesystem::path& root, const std::vector<std::string>& args);

}  // namespace kelvora::test
