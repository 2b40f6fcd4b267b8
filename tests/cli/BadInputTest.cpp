// kelvora-cli on input that is not what it should be: no regular file, a huge file, an
// unreadable file, output that cannot be written, misspelt and damaged profiles. Every
// command ends promptly with a message and a non-zero exit; none hangs or aborts.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "chamber/ChamberDoc.h"
#include "chamber/ChamberFileFormat.h"
#include "support/CliProcess.h"
#include "support/TempFolder.h"

namespace kelvora::cli {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::ReadBytes;
using test::WriteBytes;

struct Outcome {
  int status = -1;      // exit status; -1 killed for hanging, 128+n ended by signal n
  std::string out, err;
  long maxRssKb = 0;
};

class BadInput : public ::testing::Test {
 protected:
  BadInput() {
    fs::permissions(root.path(), fs::perms::all);
    fs::create_directories(root / "data");
    fs::permissions(root / "data", fs::perms::all);
  }

  // Runs the CLI with stdout to `stdoutPath` (default a file), optionally as the
  // unprivileged user; a run that does not end within 20 s is killed and reported.
  // The program where another user can run it: the checkout may lie in a folder only
  // its owner may enter (a CI clone in a private temporary folder).
  std::string ReachableCli() {
    const std::filesystem::path copy = root / "kelvora-cli";
    if (!std::filesystem::exists(copy)) {
      std::filesystem::copy_file(test::BuiltCli(), copy);
      std::filesystem::permissions(copy, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                             std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                             std::filesystem::perms::others_exec);
    }
    return copy.string();
  }

  Outcome Run(const std::vector<std::string>& args, const std::string& stdoutPath = {},
              bool unprivileged = false) {
    const std::string outFile = stdoutPath.empty() ? (root / "out.txt").string() : stdoutPath;
    const std::string errFile = (root / "err.txt").string();
    std::vector<std::string> argv = {unprivileged ? ReachableCli() : test::BuiltCli(), "--data-path",
                                     (root / "data").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string config = (root / "config").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (unprivileged && ::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
        ::_exit(125);
      }
      const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      ::dup2(out, 1);
      ::dup2(err, 2);
      ::setenv("KELVORA_CONFIG_HOME", config.c_str(), 1);
      std::vector<char*> raw;
      for (auto& a : argv) raw.push_back(a.data());
      raw.push_back(nullptr);
      ::execv(raw[0], raw.data());
      ::_exit(127);
    }
    Outcome o;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::wait4(pid, &status, 0, &usage);
        o.err = ReadBytes(errFile);
        return o;
      }
      std::this_thread::sleep_for(10ms);
    }
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    o.maxRssKb = usage.ru_maxrss;
    if (stdoutPath.empty()) o.out = ReadBytes(outFile);
    o.err = ReadBytes(errFile);
    return o;
  }

  std::string Path(const std::string& name) const { return (root / name).string(); }

  std::unique_ptr<chamber::CChamberDoc> MakeDoc() {
    chamber::ChamberDocContext context;
    context.folders.data = (root / "data").string() + "/";
    return std::make_unique<chamber::CChamberDoc>(context);
  }

  std::string SaveProfile(const std::string& name) {
    auto doc = MakeDoc();
    doc->pointCount = 2;
    doc->time[1] = 10.0f;
    doc->temperature[0] = 20.0f;
    doc->temperature[1] = 85.0f;
    EXPECT_TRUE(doc->SaveProfileFile(Path(name)));
    return Path(name);
  }

  test::TempFolder root;
};

TEST_F(BadInput, WhatIsNotARegularFileIsRefusedByEveryCommandWithoutHanging) {
  ASSERT_EQ(::mkfifo(Path("fifo.qcp").c_str(), 0600), 0);
  fs::create_directories(root / "folder.qcp");
  fs::create_symlink("loop.qcp", root / "loop.qcp");
  const std::vector<std::string> inputs = {Path("fifo.qcp"), Path("folder.qcp"), Path("loop.qcp"), "/dev/zero"};
  for (const std::string& input : inputs) {
    const std::vector<std::vector<std::string>> commands = {
        {"dump", input}, {"demand", input}, {"convert", input, Path("out.json")},
        {"analyze", input}, {"run", input, "--speed", "100000"}};
    for (const auto& command : commands) {
      SCOPED_TRACE(command[0] + " " + input);
      // /dev/zero has no chamber-file name: run and convert refuse the name itself first.
      if ((command[0] == "run" || command[0] == "convert") && input == "/dev/zero") continue;
      const Outcome o = Run(command);
      EXPECT_NE(o.status, -1) << "hung";
      EXPECT_NE(o.status, 0);
      EXPECT_LT(o.status, 128) << "ended by a signal: " << o.err;
      EXPECT_NE(o.err.find("cannot read"), std::string::npos) << o.err;
    }
  }
}

TEST_F(BadInput, AHugeFileIsRefusedWithItsLimitInsteadOfFillingMemory) {
  const std::string big = Path("big.qcd");
  {
    const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(::ftruncate(fd, 3LL << 30), 0);   // 3 GB, sparse
    ::close(fd);
  }
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"dump", big}, {"analyze", big}, {"convert", big, Path("x.json")}}) {
    const Outcome o = Run(command);
    EXPECT_EQ(o.status, 1) << command[0] << ": " << o.err;
    EXPECT_NE(o.err.find("larger than the limit of 64 MB"), std::string::npos) << o.err;
    EXPECT_LT(o.maxRssKb, 200 * 1024) << command[0];
  }
}

TEST_F(BadInput, AnUnreadableFileIsNamedWithItsReason) {
  if (::geteuid() != 0) GTEST_SKIP() << "the file is made unreadable for another user";
  const std::string profile = SaveProfile("secret.qcp");
  ::chmod(profile.c_str(), 0600);
  const Outcome o = Run({"dump", profile}, {}, true);
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_NE(o.err.find("cannot read " + profile + ": Permission denied"), std::string::npos) << o.err;
  EXPECT_EQ(o.out, "");
}

TEST_F(BadInput, OutputThatCannotBeWrittenIsAnError) {
  const std::string profile = SaveProfile("p.qcp");
  for (const char* command : {"dump", "demand"}) {
    const Outcome o = Run({command, profile}, "/dev/full");
    EXPECT_EQ(o.status, 1) << command;
    EXPECT_NE(o.err.find("cannot write the output"), std::string::npos) << o.err;
  }
  EXPECT_NE(Run({"settings"}, "/dev/full").status, 0);
}

TEST_F(BadInput, AMisspeltJsonKeyIsRefusedNamingIt) {
  const std::string profile = SaveProfile("p.qcp");
  ASSERT_EQ(Run({"convert", profile, Path("p.json")}).status, 0);
  nlohmann::json j = nlohmann::json::parse(ReadBytes(Path("p.json")));
  j["temprature"] = j["temperature"];
  WriteBytes(Path("bad.json"), j.dump());
  const Outcome o = Run({"convert", Path("bad.json"), Path("bad.qcp")});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("'temprature': unknown key"), std::string::npos) << o.err;
  EXPECT_FALSE(fs::exists(Path("bad.qcp")));
  // What dump and convert write themselves reads back.
  ASSERT_EQ(Run({"dump", profile}).status, 0);
  WriteBytes(Path("dumped.json"), Run({"dump", profile}).out);
  EXPECT_EQ(Run({"convert", Path("dumped.json"), Path("again.qcp")}).status, 0);
}

// One flipped bit in the tag of the temperature section: the section reads as unknown,
// which the load warns about, and the profile is not complete, so dump fails and run
// refuses it instead of driving default temperatures.
TEST_F(BadInput, AProfileMissingPartOfItsPointTableIsNotComplete) {
  const std::string profile = SaveProfile("p.qcp");
  std::string bytes = ReadBytes(profile);
  std::string tag(4, '\0');
  const std::int32_t temperature = chamber::file::kTemperature;
  std::memcpy(tag.data(), &temperature, 4);
  const auto at = bytes.find(tag);
  ASSERT_NE(at, std::string::npos);
  bytes[at] = static_cast<char>(bytes[at] ^ 0x40);
  WriteBytes(Path("flipped.qcp"), bytes);

  const Outcome dump = Run({"dump", Path("flipped.qcp")});
  EXPECT_EQ(dump.status, 1);
  const nlohmann::json j = nlohmann::json::parse(dump.out);
  EXPECT_FALSE(j["complete"].get<bool>());
  EXPECT_NE(dump.out.find("Unrecognized section in Chamber file"), std::string::npos);
  WriteBytes(root / "data" / "chamber.ini", "[Communication]\r\nController Type=3\r\n");
  EXPECT_EQ(Run({"run", Path("flipped.qcp"), "--speed", "100000"}).status, 2);
}

}  // namespace
}  // namespace kelvora::cli
