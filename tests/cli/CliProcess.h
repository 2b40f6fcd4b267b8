#pragma once
// Runs the kelvora-cli program of this build on a data folder, as a script would:
// standard output is captured, standard error goes to a file beside the data.
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/TempFolder.h"

namespace kelvora::cli::testing {

struct CliRun {
  int exitCode = -1;
  std::string out;
};

// Single-quoted for the shell, with embedded quotes escaped.
inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline CliRun RunCli(const test::TempFolder& folder, const std::string& args) {
  const std::string command = ShellQuote(std::string(KELVORA_BIN_DIR) + "/kelvora-cli") +
                              " --data-path " + ShellQuote(folder.WithSlash()) + " " + args +
                              " 2>" + ShellQuote((folder / "stderr.txt").string());
  CliRun r;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return r;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
  const int status = ::pclose(pipe);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace kelvora::cli::testing
