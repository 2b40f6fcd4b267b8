// The two settings stores (chamber.ini and the machine store) under the conditions that
// used to lose them: a file that exists but cannot be read, and two processes writing
// at the same time.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/IniFile.h"
#include "platform/MachineStore.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace kelvora::platform {
namespace {

using test::ReadBytes;
using test::RunInChild;
using test::TempFolder;
using test::WriteBytes;

// One store behind a common face: write a numbered key, read it back, check readability.
struct StoreKind {
  const char* name;
  std::string fileName;
  std::string content;   // a valid file with one setting
  std::function<bool(const std::filesystem::path&, int)> write;
  std::function<bool(const std::filesystem::path&, int)> has;
  std::function<bool(const std::filesystem::path&, std::string*)> readable;
};

std::vector<StoreKind> Kinds() {
  return {
      {"chamber.ini", "chamber.ini", "[Security]\r\nPassword1=secret-record\r\n",
       [](const std::filesystem::path& f, int i) {
         return IniFile(f).WriteInt("Writers", "Key" + std::to_string(i), i);
       },
       [](const std::filesystem::path& f, int i) {
         return IniFile(f).GetInt("Writers", "Key" + std::to_string(i), -1) == i;
       },
       [](const std::filesystem::path& f, std::string* why) { return IniFile(f).Readable(why); }},
      {"machine store", "machine.reg", "KELVORA MACHINE STORE 1\n[]\n\"Data Path\"=\"/srv/k/\"\n",
       [](const std::filesystem::path& f, int i) {
         return MachineStore(f).SetNumber("Writers", "Key" + std::to_string(i), static_cast<std::uint32_t>(i));
       },
       [](const std::filesystem::path& f, int i) {
         return MachineStore(f).GetNumber("Writers", "Key" + std::to_string(i)) == static_cast<std::uint32_t>(i);
       },
       [](const std::filesystem::path& f, std::string* why) { return MachineStore(f).Readable(why); }},
  };
}

TEST(SettingsFileSafety, AFileThatCannotBeReadIsNeverWrittenOver) {
  for (const StoreKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    TempFolder folder;
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
    const auto file = folder / kind.fileName;
    WriteBytes(file, kind.content);
    ::chmod(file.c_str(), 0);
    // 1: the write was refused, 2: the file was not reported unreadable, 3: no reason.
    const int status = RunInChild(
        [&] {
          std::string why;
          if (kind.readable(file, &why)) return 2;
          if (why.find(file.string()) == std::string::npos) return 3;
          return kind.write(file, 1) ? 0 : 1;
        },
        {.unprivileged = true});
    EXPECT_EQ(status, 1);
    ::chmod(file.c_str(), 0644);
    EXPECT_EQ(ReadBytes(file), kind.content);
  }
}

TEST(SettingsFileSafety, AMissingFileIsReadableAndCreatedByTheFirstWrite) {
  for (const StoreKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    TempFolder folder;
    const auto file = folder / kind.fileName;
    std::string why;
    EXPECT_TRUE(kind.readable(file, &why)) << why;
    EXPECT_TRUE(kind.write(file, 7));
    EXPECT_TRUE(kind.has(file, 7));
  }
}

TEST(SettingsFileSafety, TwoProcessesWritingAtOnceLoseNoWrite) {
  constexpr int kPerWriter = 150;
  for (const StoreKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    TempFolder folder;
    const auto file = folder / kind.fileName;
    WriteBytes(file, kind.content);
    auto writer = [&](int first) {
      return [&, first] {
        int failed = 0;
        for (int i = first; i < first + kPerWriter; ++i) failed += kind.write(file, i) ? 0 : 1;
        return failed;
      };
    };
    const int a = test::StartChild(writer(0));
    const int b = test::StartChild(writer(kPerWriter));
    EXPECT_EQ(test::WaitChild(a), 0);
    EXPECT_EQ(test::WaitChild(b), 0);
    int present = 0;
    for (int i = 0; i < 2 * kPerWriter; ++i) present += kind.has(file, i) ? 1 : 0;
    EXPECT_EQ(present, 2 * kPerWriter);
    // The setting that was there before survives too.
    EXPECT_NE(ReadBytes(file).find(kind.name == std::string("chamber.ini") ? "secret-record" : "/srv/k/"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace kelvora::platform
