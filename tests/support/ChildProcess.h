#pragma once
// Runs a piece of a test in a forked child, for what one process cannot show: a second
// process writing the same file, a user without the rights of the test's user, a crash
// in the middle of a save. The child's return value becomes its exit status.
#include <functional>

namespace kelvora::test {

struct ChildOptions {
  // Drop to the unprivileged "nobody" user first when the test runs as root (root may
  // read any file, so an unreadable file needs another user).
  bool unprivileged = false;
};

// Starts `body` in a child; returns its pid.
int StartChild(const std::function<int()>& body, ChildOptions options = {});
// Waits for the child: its exit status, or 128 + the signal that ended it.
int WaitChild(int pid);
inline int RunInChild(const std::function<int()>& body, ChildOptions options = {}) {
  return WaitChild(StartChild(body, options));
}

}  // namespace kelvora::test
