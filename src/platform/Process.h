#pragma once
// Other programs started without a shell: the program is looked up in PATH and every
// argument is passed as it is, so no file name can change what runs.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace kelvora::platform {

struct ProcessResult {
  bool started = false;     // false: the program was not found or could not start
  bool finished = false;    // false: still running when the wait ended
  int exitCode = -1;        // the exit status when it finished normally
  std::string output;       // its standard output, when captured
  bool Succeeded() const { return started && finished && exitCode == 0; }
};

struct ProcessOptions {
  bool captureOutput = false;   // otherwise its standard output goes to /dev/null
  // How long to wait for the program; one still running then is left to finish on its
  // own (and reaped in the background).
  std::chrono::milliseconds timeout = std::chrono::minutes(5);
};

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// The program's full path when PATH holds an executable of that name.
std::optional<std::string> FindProgram(const std::string& name);

}  // namespace kelvora::platform
