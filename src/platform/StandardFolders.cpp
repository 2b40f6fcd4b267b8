/*
 * Resolves the home, state, executable and shared-data folders from environment variables, the
 * account database and /proc, falling back step by step to the working folder or "."; the state
 * and shared-data paths pass through WithSlash, so they come back normalized and ending in "/".
 */
#include "platform/StandardFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace kelvora::platform {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::filesystem::path WithSlash(const std::filesystem::path& folder) {
  // lexically_normal folds the ".." added by SharedDataFolderFor: "/opt/k/bin/../share/kelvora"
  // becomes "/opt/k/share/kelvora", then one "/" is appended.
  std::string text = folder.lexically_normal().string();
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

}  // namespace

std::filesystem::path HomeFolder() {
  if (auto home = Environment("HOME"); !home.empty()) return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir) {
    return entry->pw_dir;
  }
  return ".";
}

std::filesystem::path StateFolder() {
  // A relative value is to be ignored, so a stray setting never scatters logs into
  // whatever folder the program happens to start in.
  if (std::filesystem::path state = Environment("XDG_STATE_HOME"); state.is_absolute()) {
    return WithSlash(state / "kelvora");
  }
  return WithSlash(HomeFolder() / ".local" / "state" / "kelvora");
}

std::filesystem::path ExecutableFolder() {
  std::error_code ec;
  // On Linux this link names the running binary; when it cannot be read, the working folder stands
  // in.
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return self.parent_path();
  auto here = std::filesystem::current_path(ec);
  return ec ? std::filesystem::path(".") : here;
}

std::filesystem::path SharedDataFolderFor(const std::filesystem::path& executableFolder) {
  return WithSlash(executableFolder / ".." / "share" / "kelvora");
}

std::filesystem::path SharedDataFolder() { return SharedDataFolderFor(ExecutableFolder()); }

}  // namespace kelvora::platform
