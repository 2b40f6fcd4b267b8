/*
 * Checks how the platform layer chooses folders: StateFolder() from HOME and XDG_STATE_HOME,
 * SharedDataFolderFor() from a bin folder, and ExecutableFolder() against the build's
 * KELVORA_BIN_DIR.
 */
#include "platform/StandardFolders.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/ScopedEnv.h"

namespace kelvora::platform {
namespace {

TEST(StandardFolders, StateFolderFollowsTheEnvironment) {
  struct Case {
    std::optional<std::string> xdgStateHome;
    const char* expected;
  };
  // Only an absolute XDG_STATE_HOME is used, with exactly one trailing slash before kelvora/.
  // Unset, empty or relative values fall back to HOME plus .local/state, so "state" gives
  // /home/op/.local/state/kelvora/.
  const Case cases[] = {
      {"/var/lib/lab", "/var/lib/lab/kelvora/"},
      {"/var/lib/lab/", "/var/lib/lab/kelvora/"},
      {std::nullopt, "/home/op/.local/state/kelvora/"},
      {"", "/home/op/.local/state/kelvora/"},
      // Relative values are to be ignored, not taken from the working folder.
      {"state", "/home/op/.local/state/kelvora/"},
  };
  for (const auto& c : cases) {
    // A fresh ScopedEnv for each case keeps the variables set here from carrying over into the
    // next case.
    test::ScopedEnv env;
    env.Set("HOME", "/home/op");
    env.Set("XDG_STATE_HOME", c.xdgStateHome);
    EXPECT_EQ(StateFolder(), c.expected) << c.xdgStateHome.value_or("(unset)");
  }
}

TEST(StandardFolders, SharedDataSitsBesideTheBinFolder) {
  // The share folder is the sibling of the bin folder. A trailing slash on the input, as in
  // /opt/kelvora/bin/, gives the same shape of result.
  EXPECT_EQ(SharedDataFolderFor("/usr/bin"), "/usr/share/kelvora/");
  EXPECT_EQ(SharedDataFolderFor("/opt/kelvora/bin/"), "/opt/kelvora/share/kelvora/");
  // equivalent() compares the folders themselves, so a differently spelled path to the same place
  // still passes.
  EXPECT_TRUE(std::filesystem::equivalent(ExecutableFolder(), KELVORA_BIN_DIR));
}

}  // namespace
}  // namespace kelvora::platform
