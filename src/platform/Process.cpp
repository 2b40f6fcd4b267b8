/*
 * Starts other programs through posix_spawn with an argument vector and no shell, after resolving
 * the name with FindProgram. RunProcess gives the child /dev/null as standard input and either a
 * pipe or /dev/null as standard output, and leaves standard error inherited. With capture on, it
 * first drains the pipe until the child closes it, then polls waitpid until the single deadline
 * from options.timeout. A child still running then is handed to a detached thread that reaps it.
 */
#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

// The child gets the parent's environment unchanged.
extern char** environ;

namespace kelvora::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Reads what the child writes until it closes its end or the deadline passes.
void ReadUntilClosed(int fd, Clock::time_point deadline, std::string& out) {
  char chunk[4096];
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return;
    pollfd p{fd, POLLIN, 0};
    // Waits at most a second per round, so the deadline is checked again even when the child
    // writes nothing.
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (ready < 0 && errno == EINTR) continue;
    // A poll time-out, or a poll error other than EINTR, loops back to the deadline check.
    if (ready <= 0) continue;
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // End of file (the child closed its end) or a read error ends the reading.
    if (n <= 0) return;
    // Past 1 MiB the bytes are still read but dropped, so the pipe keeps draining while the kept
    // output stays bounded.
    if (out.size() < (1u << 20)) out.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace

std::optional<std::string> FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) {
    if (::access(name.c_str(), X_OK) == 0) return name;
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // The <= lets a trailing ':' yield one last empty entry, and an empty entry means the current
  // directory, so "/bin::/usr/bin" tries /bin, . and /usr/bin in turn.
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
    const std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  ProcessResult result;
  if (argv.empty()) return result;
  const std::optional<std::string> program = FindProgram(argv[0]);
  if (!program) return result;

  std::vector<char*> args;
  // posix_spawn takes char* const[]; these strings are not changed and outlive the spawn.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  int pipeFds[2] = {-1, -1};
  // O_CLOEXEC keeps both pipe ends out of the child; the dup2 action gives it a copy on standard
  // output without that flag.
  if (options.captureOutput && ::pipe2(pipeFds, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (options.captureOutput) {
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, program->c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end must go, or the read below would not see end of file when
  // the child exits and would wait out the whole deadline.
  if (options.captureOutput) ::close(pipeFds[1]);
  if (spawned != 0) {
    if (options.captureOutput) ::close(pipeFds[0]);
    return result;
  }
  result.started = true;

  // One deadline covers both the reading and the wait for the exit.
  const auto deadline = Clock::now() + options.timeout;
  if (options.captureOutput) {
    ReadUntilClosed(pipeFds[0], deadline, result.output);
    ::close(pipeFds[0]);
  }
  while (true) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      // A child ended by a signal counts as not finished, with exit code -1.
      result.finished = WIFEXITED(status);
      result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return result;
    }
    // A waitpid error other than EINTR ends the wait with finished still false.
    if (done < 0 && errno != EINTR) return result;
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Still running (a viewer that stays in the foreground): reap it whenever it ends.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return result;
}

}  // namespace kelvora::platform
