#pragma once
// A running chamber for the automation tests: the simulated controller served inline on
// a virtual clock, a data folder of its own and short profiles to open.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "chamber/ChamberDoc.h"
#include "platform/Clock.h"
#include "platform/Dispatcher.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "station/ChamberStation.h"
#include "station/MainCycle.h"
#include "support/TempFolder.h"

namespace kelvora::test {

class StationFixture {
 public:
  StationFixture() {
    std::filesystem::create_directories(root.path() / "data");
    folders.data = (root.path() / "data").string() + "/";
    folders.program = folders.data;
    Ini().WriteInt("Communication", "Controller Type", 3);
  }

  platform::IniFile Ini() const { return platform::IniFile(root.path() / "data" / "chamber.ini"); }

  // A profile from 20 degrees to `temperature` over `minutes`, saved without data files.
  std::string Profile(const std::string& name, float minutes, float temperature = 40.0f) {
    chamber::ChamberDocContext context;
    context.folders = folders;
    chamber::CChamberDoc doc(context);
    doc.pointCount = 2;
    doc.time[0] = 0;
    doc.time[1] = minutes;
    doc.temperature[0] = 20;
    doc.temperature[1] = temperature;
    doc.humidity[0] = doc.humidity[1] = 50;
    doc.saveAfterSegment = 0;
    doc.saveAfterTest = 0;
    doc.dataFolder = (root.path() / "out").string();
    const std::string path = (root.path() / name).string();
    doc.SaveProfileFile(path);
    return path;
  }

  // Made after the settings the station reads at start-up are written.
  station::ChamberStation& Station() {
    if (!station) {
      station::StationContext c;
      c.folders = folders;
      c.prompt = &prompt;
      c.clock = &clock;
      c.dispatcher = &queue;
      c.lockStep = true;
      station = std::make_unique<station::ChamberStation>(std::move(c));
    }
    return *station;
  }

  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      clock.Advance(station::MainCycle::kPeriod);
      Station().Tick();
    }
  }

  TempFolder root;
  config::Folders folders;
  platform::RecordingPrompt prompt;
  platform::VirtualClock clock{platform::Clock::WallTime{} + std::chrono::hours(24 * 20000)};
  platform::QueueDispatcher queue;
  std::unique_ptr<station::ChamberStation> station;
};

}  // namespace kelvora::test
