/*
 * Forks a child that runs a test body, optionally as the nobody user, and exits with the body's
 * return value. The parent then waits and gets that status or 128 plus the signal.
 */
#include "support/ChildProcess.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace kelvora::test {

namespace {
constexpr uid_t kNobody = 65534;
}

int StartChild(const std::function<int()>& body, ChildOptions options) {
  // Flushing first keeps the child from writing stdio output that was buffered before the fork.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  // The parent gets the pid back, or -1 if the fork failed.
  if (pid != 0) return pid;
  if (options.unprivileged && ::geteuid() == 0) {
    // If the child cannot drop its rights, it exits with status 125.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(125);
  }
  // A body that throws exits with status 126.
  int code = 126;
  try {
    code = body();
  } catch (...) {
  }
  ::_exit(code);
}

int WaitChild(int pid) {
  int status = 0;
  // A wait interrupted by a signal is retried; any other failure gives -1.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace kelvora::test
