// The hand-over socket against another local user: its name lives where only this user
// can create it, and a listener run by someone else receives nothing.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <poll.h>
#include <unistd.h>

#include <QFile>
#include <cstring>
#include <filesystem>

#include "QtTestApp.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "ui/SingleInstance.h"

namespace kelvora::ui {
namespace {

// The parent folder is read with lstat, so a symbolic link in its place is not a directory and
// fails. The folder must belong to this user, and mode & 077 must clear every group and other bit:
// 0700 passes, 0755 fails.
TEST(SingleInstanceSafety, TheDefaultNameLiesInAFolderOnlyThisUserMayEnter) {
  const std::string name = QFile::encodeName(SingleInstance::DefaultName()).toStdString();
  ASSERT_FALSE(name.empty());
  struct stat folder {};
  ASSERT_EQ(::lstat(std::filesystem::path(name).parent_path().c_str(), &folder), 0);
  EXPECT_TRUE(S_ISDIR(folder.st_mode));
  EXPECT_EQ(folder.st_uid, ::getuid());
  EXPECT_EQ(folder.st_mode & 077, 0u);
}

// Only root can start the child as a different, unprivileged user.
TEST(SingleInstanceSafety, AListenerOfAnotherUserGetsNoCommandLine) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to start a listener as another user";
  kelvora::testing::TestApplication();
  test::TempFolder folder;
  // The folder is opened to every user so the unprivileged child can bind its socket inside it.
  std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
  const std::string path = (folder / "taken").string();
  // The pipe makes the parent wait until the child's socket is bound and listening before it tries
  // the hand-over.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  // The other user listens on the name and reports (exit 1) whether any byte arrived.
  const int child = test::StartChild(
      [&] {
        const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        // Codes 3 and 4 mark setup failures, apart from the verdict codes 0 and 1.
        if (::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(server, 1) != 0) {
          return 3;
        }
        ::write(ready[1], "r", 1);
        const int peer = ::accept(server, nullptr, nullptr);
        if (peer < 0) return 4;
        pollfd wait{peer, POLLIN, 0};
        char byte;
        // The child waits up to 3000 ms; a single byte means something was sent to the other
        // user's listener.
        if (::poll(&wait, 1, 3000) > 0 && ::read(peer, &byte, 1) == 1) return 1;
        return 0;
      },
      {.unprivileged = true});
  ::close(ready[1]);
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the other user's listener did not start";
  // HandOver must return false for a socket owned by another user, within the 2000 ms allowed.
  EXPECT_FALSE(SingleInstance::HandOver(QFile::decodeName(path.c_str()), "/secret/Profile.qcp", 2000));
  EXPECT_EQ(test::WaitChild(child), 0);
  ::close(ready[0]);
}

}  // namespace
}  // namespace kelvora::ui
