#pragma once
// kelvora-cli run on the simulated chamber in a scratch folder: a small profile, the
// run itself, and the data files it saves.
#include <chrono>
#include <thread>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "chamber/ChamberDoc.h"
#include "platform/IniFile.h"
#include "support/CliProcess.h"
#include "support/TempFolder.h"

namespace kelvora::cli {

using Outcome = test::CliOutcome;

class CliRun : public ::testing::Test {
 protected:
  CliRun() {
    std::filesystem::create_directories(data());
    std::filesystem::create_directories(out());
    platform::IniFile ini(data() / "chamber.ini");
    ini.WriteInt("Communication", "Controller Type", 3);
  }

  std::filesystem::path data() const { return root / "data"; }
  std::filesystem::path out() const { return root / "out"; }

  // A profile: 20 degrees, a 10-minute ramp to 40, a 10-minute soak; saves after each
  // segment and at the end.
  std::string MakeProfile(const std::string& name = "test.qcp", const std::string& dataFolder = {}) {
    chamber::ChamberDocContext context;
    context.folders.data = data().string() + "/";
    context.folders.program = data().string() + "/";
    chamber::CChamberDoc doc(context);
    doc.pointCount = 3;
    const float times[] = {0, 10, 10}, temps[] = {20, 40, 40};
    for (int k = 0; k < 3; ++k) {
      doc.time[k] = times[k];
      doc.temperature[k] = temps[k];
      doc.humidity[k] = 50;
      doc.vibration[k] = 1;
    }
    doc.dataFolder = dataFolder.empty() ? out().string() : dataFolder;
    doc.saveAfterSegment = 1;
    doc.saveAfterTest = 1;
    const std::string path = (root / name).string();
    EXPECT_TRUE(doc.SaveProfileFile(path));
    return path;
  }

  test::CliChild Start(const std::vector<std::string>& args) {
    return test::StartCli(test::BuiltCli(), data(), root.path(), args);
  }

  Outcome Run(const std::vector<std::string>& args) { return test::FinishCli(Start(args)); }

  // Waits until the child printed its first progress line.
  void AwaitFirstLine(const test::CliChild& child) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (test::ReadBytes(child.outFile).find('\n') == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  std::vector<std::string> DataFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(out())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TempFolder root;
};

}  // namespace kelvora::cli
